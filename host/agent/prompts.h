#pragma once
// The system message that sets the agent to work in the user's project.

#include <string>

namespace zhost::agent {

struct PromptFacts {
  std::string project_name;
  std::string project_root;
  std::string work_mode;     // agent, debug, ask
  bool read_only = false;    // the permission mode or the work mode allows no changes
  std::string kind;          // site, design, deck, image, audit or empty
  std::string user_profile;  // what the user told about themselves, kept between tasks
  bool planning = false;     // the task starts with a plan the user sees (propose_plan)
};

std::string system_prompt(const PromptFacts& facts);

}  // namespace zhost::agent
