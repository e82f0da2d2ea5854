// One advisory lock over a whole data file, so that two programs never change the same file at
// once. It is tied to the open file, not to the process's other descriptors, and the system drops
// it when the file is closed or the process ends, however it ends. It never waits.
#pragma once

enum class FileLock { Taken, InUse, Failed };

// Takes a write lock over the whole file open on `fd` (opened for writing). InUse when another
// open of the file holds one, in this process or another; Failed when the file system refuses
// locks. Taking it again on the same open file is harmless.
FileLock LockWholeFile(int fd);
