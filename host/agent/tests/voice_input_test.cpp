// Dictation through the host: a real recording made by a speech synthesiser goes to the scripted
// model server as multipart form data; every failure comes back as a text, never silence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "agent/model_access.h"
#include "agent/voice_input.h"
#include "agent_fixture.h"
#include "scripted_model_server.h"

namespace zhost::agent {
namespace {

using testing::FakeNative;
using testing::ModelUrl;
using testing::read_file;
using testing::ScriptedModelServer;
using testing::TempDir;

std::string base64(const std::string& bytes) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += abc[(buffer >> bits) & 63];
    }
  }
  if (bits) out += abc[(buffer << (6 - bits)) & 63];
  while (out.size() % 4) out += '=';
  return out;
}

// Speech in a WAV file, made now by espeak-ng (installed by the setup script).
std::string spoken_wav(const TempDir& tmp) {
  std::string path = (tmp.path() / "speech.wav").string();
  std::string command = "espeak-ng -v ru -w '" + path + "' 'Сделай сайт для кофейни' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << "espeak-ng must be installed (scripts/setup.sh)";
  return read_file(path);
}

class Voice : public ::testing::Test {
 protected:
  void serve(json script) {
    url.reset();  // before the next one sets the address: the old one's end unsets it
    server = std::make_unique<ScriptedModelServer>(std::move(script));
    url = std::make_unique<ModelUrl>(server->url());
  }
  json say(const std::string& audio) {
    return transcribe_voice(models, {{"type", "voice"}, {"audio", audio}});
  }
  TempDir tmp;
  FakeNative native;
  ModelAccess models{native, [] { return json::object(); }};
  std::unique_ptr<ScriptedModelServer> server;
  std::unique_ptr<ModelUrl> url;
};

TEST_F(Voice, ARealRecordingIsSentAsAFileAndItsTextComesBack) {
  serve({{"transcription", "  Сделай сайт для кофейни \n"}});
  const std::string wav = spoken_wav(tmp);
  ASSERT_GT(wav.size(), 1000u);
  ASSERT_EQ(wav.substr(0, 4), "RIFF");

  json done = say(base64(wav));
  EXPECT_EQ(done, json({{"type", "voiceDone"}, {"text", "Сделай сайт для кофейни"}}));
  auto uploads = server->uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].bytes, wav) << "the server gets the recording byte for byte";
  EXPECT_EQ(uploads[0].model, kDefaultSpeechModel);
  EXPECT_EQ(uploads[0].type, "audio/wav");
  EXPECT_EQ(uploads[0].filename, "speech.wav");
}

TEST_F(Voice, EveryFailureEndsWithAText) {
  serve(json::object());  // a server without a speech model
  const std::string wav = spoken_wav(tmp);
  const std::string header_only = wav.substr(0, 44);
  struct Case {
    std::string audio, error;
  };
  const std::vector<Case> cases = {
      {base64(wav), kNoTranscriptions},
      {"", "Запись пустая — в ней нет звука."},
      {base64(header_only), "Запись пустая — в ней нет звука."},
      {"не base64!", "Запись пришла повреждённой — попробуйте ещё раз."},
      {base64(std::string(100, 'x')), "Запись пришла не в формате WAV — расшифровать её нельзя."},
      {std::string(kMaxVoiceBytes / 3 * 4 + 8, 'A'),
       "Запись слишком большая — больше 25 МБ. Продиктуйте короче."},
  };
  for (const Case& c : cases) {
    json done = say(c.audio);
    EXPECT_EQ(done.value("error", ""), c.error) << c.audio.substr(0, 40);
    EXPECT_FALSE(done.contains("text"));
  }
  EXPECT_EQ(server->uploads().size(), 1u) << "only a usable recording reaches the server";

  // The server answers, but with silence.
  serve({{"transcription", "   "}});
  EXPECT_EQ(say(base64(wav))["error"],
            "Ничего не расслышал — попробуйте ещё раз, ближе к микрофону.");
}

TEST_F(Voice, ARecordingThePageCouldNotMakeIsExplained) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"NotFoundError", "Микрофон не найден — подключите его и попробуйте снова."},
      {"NotAllowedError",
       "Нет доступа к микрофону — разрешите его приложению в настройках системы."},
      {"звук не обработался: EncodingError", "Запись не обработалась: EncodingError"},
      {"", "Микрофон недоступен."},
  };
  for (const auto& [reason, error] : cases) {
    EXPECT_EQ(voice_denied({{"type", "voiceDenied"}, {"reason", reason}}),
              json({{"type", "voiceDone"}, {"error", error}}));
  }
}

}  // namespace
}  // namespace zhost::agent
