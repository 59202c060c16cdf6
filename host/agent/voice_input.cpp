/*
 * Turns the chat's dictation messages into `voiceDone` answers. A recording is size-checked,
 * decoded, checked for a WAV header and then transcribed by the speech endpoint. Recording
 * failures reported by the page are mapped to Russian explanations.
 */
#include "agent/voice_input.h"

#include "agent/model_client.h"
#include "base/fields.h"
#include "base/text.h"
#include "core/base64.h"

namespace zhost::agent {
namespace {

constexpr std::size_t kWavHeader = 44;

json failed(const std::string& error) { return {{"type", "voiceDone"}, {"error", error}}; }

}  // namespace

json transcribe_voice(ModelAccess& models, const json& message) {
  const std::string audio = text_field(message, "audio");
  // Measured before decoding: Base64 takes four characters for three bytes.
  if (audio.size() / 4 * 3 > kMaxVoiceBytes + 3) {
    // Shifting by 20 gives whole megabytes: 25 for the 25 MiB limit.
    return failed("Запись слишком большая — больше " + std::to_string(kMaxVoiceBytes >> 20) +
                  " МБ. Продиктуйте короче.");
  }
  auto wav = zr::base64_decode(audio);
  if (!wav) return failed("Запись пришла повреждённой — попробуйте ещё раз.");
  if (wav->size() > kMaxVoiceBytes) {
    return failed("Запись слишком большая — больше " + std::to_string(kMaxVoiceBytes >> 20) +
                  " МБ. Продиктуйте короче.");
  }
  // 44 bytes is the canonical WAV header, so anything this short carries no sound. This check also
  // makes the reads at offsets 0 and 8 below stay in range.
  if (wav->size() <= kWavHeader) return failed("Запись пустая — в ней нет звука.");
  if (wav->compare(0, 4, "RIFF") != 0 || wav->compare(8, 4, "WAVE") != 0) {
    return failed("Запись пришла не в формате WAV — расшифровать её нельзя.");
  }
  const ModelEndpoint speech = models.speech();
  auto text = transcribe(speech, *wav, speech.model);
  if (!text.ok()) return failed(text.error());
  std::string said = trim(text.value());
  if (said.empty()) return failed("Ничего не расслышал — попробуйте ещё раз, ближе к микрофону.");
  return {{"type", "voiceDone"}, {"text", said}};
}

// The reasons are the page's error names for a failed microphone request, grouped into missing,
// forbidden and busy devices.
json voice_denied(const json& message) {
  const std::string reason = text_field(message, "reason");
  if (reason == "NotFoundError" || reason == "DevicesNotFoundError" ||
      reason == "OverconstrainedError") {
    return failed("Микрофон не найден — подключите его и попробуйте снова.");
  }
  if (reason == "NotAllowedError" || reason == "PermissionDeniedError" ||
      reason == "SecurityError") {
    return failed("Нет доступа к микрофону — разрешите его приложению в настройках системы.");
  }
  if (reason == "NotReadableError" || reason == "AbortError") {
    return failed("Микрофон занят другой программой или не отвечает.");
  }
  const std::string unprocessed = "звук не обработался: ";
  // A starts-with test: the page's own processing failure is passed on with its prefix swapped for
  // a Russian one.
  if (reason.rfind(unprocessed, 0) == 0) {
    return failed("Запись не обработалась: " + reason.substr(unprocessed.size()));
  }
  // An empty reason ends the sentence with a period instead of a colon.
  return failed("Микрофон недоступен" + (reason.empty() ? std::string(".") : ": " + reason));
}

}  // namespace zhost::agent
