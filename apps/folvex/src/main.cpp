// The program: everything happens in folvex::main.
#include <string>
#include <vector>

#include "folvex/app/main.h"

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return folvex::main(args);
}
