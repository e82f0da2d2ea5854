// The lock of the data file in a page: the file systems of a page lock nothing, and two tabs of
// one origin share one storage, so the page takes the browser's lock (Web Locks) on the data file
// before the program starts and holds it until the program has ended. The file services ask it
// here; the lock is the page's, not the descriptor's.
#include "platform/files/file_lock.h"

#include "platform/web/page_calls.h"

FileLock LockWholeFile(int) { return PageHoldsDataFileLock() ? FileLock::Taken : FileLock::InUse; }
