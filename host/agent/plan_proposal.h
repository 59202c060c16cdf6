#pragma once
// A plan the model proposes with `propose_plan`: what the tool offers, how its untrusted
// arguments are read, and the chat messages made of it (the agreement card, the plan card, the
// record of a subtask).

#include <optional>
#include <string>
#include <vector>

#include "base/module.h"

namespace zhost::agent {

// Subtasks of one plan, at most; a longer list is refused so the model splits it coarser.
inline constexpr std::size_t kMaxSubtasks = 200;

struct PlanSubtask {
  std::string id, title, kind, goal, check;
};

struct PlanProposal {
  std::string summary;
  std::vector<PlanSubtask> subtasks;
  std::vector<std::string> requirements;
  std::vector<std::string> notes;  // what changed after the user's edit
  json questions = json::array();  // {id, question, why, required, defaultAssumption}
};

json propose_plan_tool();

// The proposal, or a short text that tells the model what was wrong.
Result<PlanProposal> read_proposal(const json& args);

json agreement_message(const PlanProposal& p, const std::string& plan_id, int round);
json plan_message(const PlanProposal& p, const std::string& plan_id, const std::string& model);
json questions_message(const PlanProposal& p, const std::string& plan_id);
json subtask_message(const std::string& plan_id, const PlanSubtask& s, const std::string& status,
                     const std::string& model, const std::string& tail = "");

// What the model reads after the agreement: the user's answers by question.
std::string agreed_for_model(const PlanProposal& p, const json& answers);
// The model's instruction for one subtask.
std::string subtask_for_model(const PlanProposal& p, std::size_t index);

}  // namespace zhost::agent
