#include "agent/model_access.h"

#include <cstdlib>

#include "base/fields.h"
#include "base/log.h"

namespace zhost::agent {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

ModelAccess::ModelAccess(NativeServices& native, std::function<json()> settings)
    : native_(native), settings_(std::move(settings)) {}

ModelEndpoint ModelAccess::configured() {
  json s = settings_ ? settings_() : json::object();
  ModelEndpoint ep;
  ep.base_url = env("ZEZODO_MODEL_URL");
  if (ep.base_url.empty()) ep.base_url = text_field(s, "modelUrl");
  if (ep.base_url.empty()) ep.base_url = kDefaultModelUrl;
  ep.model = env("ZEZODO_MODEL");
  if (ep.model.empty()) ep.model = text_field(s, "model");
  // A key that could only travel in the clear is not even taken out of the keychain.
  if (key_allowed(ep.base_url)) ep.key = key();
  return ep;
}

ModelEndpoint ModelAccess::speech() {
  ModelEndpoint ep = configured();
  json s = settings_ ? settings_() : json::object();
  ep.model = env("ZEZODO_SPEECH_MODEL");
  if (ep.model.empty()) ep.model = text_field(s, "speechModel");
  if (ep.model.empty()) ep.model = kDefaultSpeechModel;
  return ep;
}

std::string ModelAccess::key() {
  {
    std::lock_guard lock(mutex_);
    if (key_) return *key_;
  }
  auto got = native_.call("secret.get", {{"key", kModelKeyItem}});
  std::string value;
  if (got.ok() && got.value().is_string()) value = got.value().get<std::string>();
  if (!got.ok()) log_line("agent: keychain unavailable for the model key: " + got.error());
  // Only a found key is kept: one saved later is picked up by the next turn.
  std::lock_guard lock(mutex_);
  if (!value.empty()) key_ = value;
  return value;
}

Result<std::vector<ModelInfo>> ModelAccess::models(bool refresh) {
  ModelEndpoint ep = configured();
  {
    std::lock_guard lock(mutex_);
    if (!refresh && models_ && models_url_ == ep.base_url) {
      return *models_;
    }
  }
  auto listed = list_models(ep);
  std::lock_guard lock(mutex_);
  if (listed.ok()) {
    models_ = listed.value();
    models_url_ = ep.base_url;
  } else {
    models_.reset();
  }
  return listed;
}

std::optional<long long> ModelAccess::context_limit(const std::string& model) {
  std::lock_guard lock(mutex_);
  if (!models_) return std::nullopt;
  for (const ModelInfo& m : *models_) {
    if (m.id == model) return m.context_limit;
  }
  return std::nullopt;
}

Result<ModelEndpoint> ModelAccess::endpoint(const std::string& power) {
  ModelEndpoint ep = configured();
  if (power.rfind("model:", 0) == 0 && power.size() > 6) ep.model = power.substr(6);
  // The list is asked even when the model is known: it tells the context size, and a server
  // that does not answer it is better reported before the user waits for a reply.
  auto listed = models(false);
  if (!listed.ok()) {
    // Some servers offer no list; the chat request itself tells whether the model answers.
    if (!ep.model.empty()) return ep;
    return fail(listed.error());
  }
  if (ep.model.empty()) {
    if (listed.value().empty()) {
      return fail("На сервере моделей (" + ep.base_url + ") нет ни одной модели. " +
                  connect_model_hint());
    }
    ep.model = listed.value().front().id;
  }
  return ep;
}

}  // namespace zhost::agent
