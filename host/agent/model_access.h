#pragma once
// Which model server and model a turn talks to: the address and model from the settings
// (`modelUrl`, `model`), overridden by ZEZODO_MODEL_URL and ZEZODO_MODEL, a local server by
// default; the key, when the server needs one, from the system keychain; and the models the
// server offers, with their context sizes where it tells them.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agent/model_client.h"
#include "base/module.h"

namespace zhost::agent {

inline constexpr const char* kDefaultModelUrl = "http://127.0.0.1:11434/v1";
inline constexpr const char* kDefaultSpeechModel = "whisper-1";
// The keychain item (service "Zorevo RI") that holds the model server's key.
inline constexpr const char* kModelKeyItem = "model.key";

class ModelAccess {
 public:
  ModelAccess(NativeServices& native, std::function<json()> settings);

  // The endpoint for the model choice `power` ("model:" + id names a model; any other choice
  // takes the configured model, else the server's first). Fails with a text that says how to
  // connect a model when the server cannot be reached. Asks the keychain on first use, so it
  // must not run on the input thread.
  Result<ModelEndpoint> endpoint(const std::string& power);

  // The server's models; asked again when `refresh` or when the last attempt failed.
  Result<std::vector<ModelInfo>> models(bool refresh);
  std::optional<long long> context_limit(const std::string& model);
  // The same server with its speech model: ZEZODO_SPEECH_MODEL, else the setting `speechModel`,
  // else kDefaultSpeechModel.
  ModelEndpoint speech();

 private:
  ModelEndpoint configured();
  std::string key();

  NativeServices& native_;
  std::function<json()> settings_;
  std::mutex mutex_;
  std::optional<std::string> key_;  // once found, kept for the run of the host
  std::optional<std::vector<ModelInfo>> models_;
  std::string models_url_;
};

}  // namespace zhost::agent
