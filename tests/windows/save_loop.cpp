// A Windows program for the kill test: opens and locks the data file named on its command line,
// removes what a killed save left there, says "saving" and then replaces the file's contents over
// and over, alternately with the two contents the test knows (A: 250 records of 'a', B: 251 of
// 'b'), until it is killed.
#include <cstdio>
#include <string>

#include "platform/files/file.h"
#include "platform/files/file_lock.h"
#include "platform/files/file_replacement.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const char* path = argv[1];
  FileHandle file;
  OpenFile(file, path);
  if (!file.is_open || LockWholeFile(file.fd) != FileLock::Taken) return 3;
  RemoveLeftoverReplacements(path);
  const std::string contents[2] = {std::string(250 * 104, 'a'), std::string(251 * 104, 'b')};
  std::printf("saving\n");
  std::fflush(stdout);
  for (int turn = 0;; ++turn) {
    const std::string& next = contents[turn % 2];
    FileReplacement replacement;
    BeginReplacement(replacement, file, path);
    WriteReplacement(replacement, reinterpret_cast<const uint8_t*>(next.data()),
                     static_cast<int>(next.size()));
    if (ReplacementFailed(FinishReplacement(replacement, file))) return 4;
  }
}
