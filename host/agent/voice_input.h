#pragma once
// Dictation: the chat records the microphone and sends a WAV file; the host has it transcribed
// by the model server and answers `voiceDone` with the text or with a short Russian error.

#include <cstddef>

#include "agent/model_access.h"
#include "base/module.h"

namespace zhost::agent {

// The largest recording taken, as speech servers take no more.
inline constexpr std::size_t kMaxVoiceBytes = 25 * 1024 * 1024;

// `voice` {audio: Base64 WAV} → `voiceDone` {text} or {error}.
json transcribe_voice(ModelAccess& models, const json& message);

// `voiceDenied` {reason}: the page could not record; the answer says why in words.
json voice_denied(const json& message);

}  // namespace zhost::agent
