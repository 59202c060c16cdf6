/*
 * Builds the system prompt from PromptFacts: fixed working rules first, then lines chosen by
 * project kind, work mode, the user's profile, and planning or read-only mode.
 */
#include "agent/prompts.h"

namespace zhost::agent {

std::string system_prompt(const PromptFacts& f) {
  std::string p =
      "You are the agent of a desktop application in which a person describes a task and you "
      "carry it out in their project folder. Write to the user in Russian, briefly and plainly.\n"
      "Project: " +
      f.project_name + "\nProject folder: " + f.project_root +
      "\n"
      "Work only through the tools. Paths are relative to the project folder; you cannot reach "
      "anything outside it, and the folders .git, node_modules, dist, .next and .turbo are never "
      "written. Look before you change: list and read the files you need. When the task is "
      "done, answer with a short summary of what you did and nothing else.\n";
  // An empty kind counts as a site. Kinds other than site, audit or empty (design, deck, image)
  // add no line.
  if (f.kind == "site" || f.kind.empty()) {
    p += "Typical tasks are web sites: plain HTML, CSS and JavaScript with index.html at the "
         "project root, unless the project already uses a framework.\n";
  } else if (f.kind == "audit") {
    p += "The task is a check of a site: security, speed and SEO. Report findings clearly.\n";
  }
  // Only "debug" adds text here; other work modes add none.
  if (f.work_mode == "debug") {
    p += "Mode: debugging. Find the cause of the error first, then fix it with the smallest "
         "change that works, and say what the cause was.\n";
  }
  // The profile is inserted as written.
  if (!f.user_profile.empty()) {
    p += "What you know about the user (their own notes; follow them where they fit the task):\n" +
         f.user_profile + "\n";
  }
  // Planning takes precedence: when both planning and read_only are set, only the planning line is
  // added.
  if (f.planning) {
    p += "Plan first: look at the project, then call propose_plan with the steps of the task, "
         "each with a goal and a check, the requirements and any questions about the user's "
         "business. Change nothing before the plan is agreed.\n";
  } else if (f.read_only) {
    p += "Mode: read only. You may read and search the project and ask the user, but you must "
         "not change files or run commands; answer the question or give a plan.\n";
  }
  return p;
}

}  // namespace zhost::agent
