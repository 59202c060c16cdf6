// The scripted model server as a program, for tests that drive the whole application: reads the
// script (see scripted_model_server.h) from the file given, prints its address on one line, and
// serves until its standard input closes. A line "requests" on its input is answered with one
// line: the bodies of the chat requests received so far, as a JSON array.
#include <fstream>
#include <iostream>
#include <string>

#include "scripted_model_server.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: scripted-model-server SCRIPT.json\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  auto script = nlohmann::json::parse(in, nullptr, false);
  if (!script.is_object()) {
    std::cerr << "the script is not a JSON object\n";
    return 2;
  }
  zhost::agent::testing::ScriptedModelServer server(script);
  std::cout << server.url() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "requests") std::cout << nlohmann::json(server.requests()).dump() << std::endl;
  }
}
