#include <cstdio>

int main() {
  std::fputs("vellumcraft: the editor is not built yet\n", stderr);
  return 1;
}
