// Runs a program with a file as its standard input: with_input FILE PROGRAM [ARGUMENTS...]. It lets
// hyperfine time the headless sessions without a shell in between (bench/compare.sh). Without a
// program it only opens the file and ends, which is what the launcher itself costs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: with_input FILE [PROGRAM [ARGUMENTS...]]\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0 || dup2(fd, 0) < 0) {
    std::perror(argv[1]);
    return 2;
  }
  if (argc == 2) return 0;
  execvp(argv[2], argv + 2);
  std::perror(argv[2]);
  return 127;
}
