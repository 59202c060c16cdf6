#pragma once
// What the user attached to a task (files, folders, pictures, links, selected text, elements
// picked in the preview): how the chat shows it with the user's message, and how the model reads
// it. An attachment is the user's own choice to share it, so a small text file is given to the
// model even when it lies outside the project, where the tools cannot reach.

#include <filesystem>
#include <string>

#include "base/module.h"

namespace zhost::agent {

// The `files` and `attach` fields of the user's message and of its stored entry's `meta`.
json attachment_fields(const json& attachments);

// The attachments as text that follows the task for the model; empty when there are none.
std::string attachments_for_model(const json& attachments, const std::filesystem::path& root);

}  // namespace zhost::agent
