// Reads the window's lines and answers nothing yet.
#include <iostream>
#include <string>

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
  }
}
