// The contact store's costly operations on a full table: SortByName on four kinds of input, and the
// load and save of 300 records through the store's own procedures. A save is measured in a folder
// on tmpfs (where the flushes to the disk cost only their system calls) and in a folder on the
// disk (TMPDIR, or the working folder), where they cost what the disk gives.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_contacts.h"
#include "platform/program/io_status.h"
#include "store/contact_table.h"
#include "store/data_file.h"

namespace {

enum class Order { Random, Sorted, Reversed, ManyEqualNames };

// A full table in the given order; each round sorts a fresh copy of it.
void BM_SortByName(benchmark::State& state, Order order) {
  static ContactColumns unsorted;
  FillMadeUpContacts(kMaxContacts);
  if (order == Order::ManyEqualNames) {
    const char* names[] = {"Novak Jan", "Dvorak Eva", "Novak Jana"};
    for (int p = 1; p <= kMaxContacts; ++p) ContactTable.Names[p].Assign(names[(p * 7) % 3]);
  }
  if (order == Order::Sorted || order == Order::Reversed) SortByName();
  unsorted = ContactTable;
  if (order == Order::Reversed) {
    for (int p = 1; p <= kMaxContacts; ++p) CopyContact(ContactTable, kMaxContacts + 1 - p, unsorted, p);
  }
  for (auto _ : state) {
    state.PauseTiming();
    ContactTable = unsorted;
    state.ResumeTiming();
    SortByName();
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_SortByName, Random, Order::Random);
BENCHMARK_CAPTURE(BM_SortByName, Sorted, Order::Sorted);
BENCHMARK_CAPTURE(BM_SortByName, Reversed, Order::Reversed);
BENCHMARK_CAPTURE(BM_SortByName, ManyEqualNames, Order::ManyEqualNames);

// A fresh folder below `parent`, made the working folder, holding a data file of 300 records.
std::string EnterFolderWithDataFile(const std::string& parent) {
  char name[] = "peoplex-bench-XXXXXX";
  const std::string pattern = parent + "/" + name;
  std::string folder = pattern;
  if (mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "cannot make a folder in %s\n", parent.c_str());
    std::exit(1);
  }
  FillMadeUpContacts(kMaxContacts);
  CreateDataFile();
  SaveContacts();
  ClearIoStatus();
  return folder;
}

void LeaveFolder(const std::string& folder) {
  CloseDataFile();
  ClearIoStatus();
  if (chdir("/") != 0) return;
  std::filesystem::remove_all(folder);
}

std::string DiskFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : std::filesystem::current_path().string();
}

void BM_LoadOf300Records(benchmark::State& state) {
  const std::string folder = EnterFolderWithDataFile("/dev/shm");
  for (auto _ : state) {
    LoadContacts(DataFileRecordCount());
    benchmark::ClobberMemory();
  }
  LeaveFolder(folder);
}
BENCHMARK(BM_LoadOf300Records);

// Each save follows a change of one telephone number, so there is always something new to write.
// The change (two bytes) is timed with the save: pausing the clock would cost more than it.
void SaveEachTimeChanged(benchmark::State& state, const std::string& parent) {
  const std::string folder = EnterFolderWithDataFile(parent);
  int round = 0;
  for (auto _ : state) {
    ContactTable.Tels[1].Assign(++round % 2 == 0 ? "12" : "21");
    SaveContacts();
  }
  if (ProbeIo() != 0) state.SkipWithError("a save failed");
  LeaveFolder(folder);
}

void BM_SaveOf300RecordsOnTmpfs(benchmark::State& state) { SaveEachTimeChanged(state, "/dev/shm"); }
BENCHMARK(BM_SaveOf300RecordsOnTmpfs);

// The floor under a save on tmpfs: the same system calls as a changed save of 300 records makes,
// in the same order, made bare (no encoding, no gathering, no checks of their results beyond
// keeping the loop going). What a save costs above this is the program's own work.
void BM_SaveSystemCallsAloneOnTmpfs(benchmark::State& state) {
  const std::string folder = EnterFolderWithDataFile("/dev/shm");
  CloseDataFile();
  static uint8_t bytes[kMaxContacts * kRecordSizeBytes];
  static uint8_t old_bytes[sizeof bytes];
  int fd = open(kDataFileName, O_RDWR | O_CLOEXEC);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  fcntl(fd, F_OFD_SETLK, &whole);
  int round = 0;
  for (auto _ : state) {
    bytes[88] = static_cast<uint8_t>(++round);
    struct stat info;
    lstat(kDataFileName, &info);
    benchmark::DoNotOptimize(pread(fd, old_bytes, sizeof old_bytes, 0));
    faccessat(AT_FDCWD, kDataFileName, W_OK, AT_EACCESS);
    char temp[] = "./.peoplex.dat.XXXXXX";
    const int temp_fd = mkostemp(temp, O_CLOEXEC);
    benchmark::DoNotOptimize(write(temp_fd, bytes, sizeof bytes));
    fstat(temp_fd, &info);
    fchmod(temp_fd, 0644);
    fsync(temp_fd);
    fcntl(temp_fd, F_OFD_SETLK, &whole);
    if (rename(temp, kDataFileName) != 0) state.SkipWithError("rename failed");
    close(fd);
    fd = temp_fd;
    const int folder_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fsync(folder_fd);
    close(folder_fd);
  }
  close(fd);
  LeaveFolder(folder);
}
BENCHMARK(BM_SaveSystemCallsAloneOnTmpfs);

void BM_SaveOf300RecordsOnDisk(benchmark::State& state) { SaveEachTimeChanged(state, DiskFolder()); }
BENCHMARK(BM_SaveOf300RecordsOnDisk)->Unit(benchmark::kMillisecond);

void BM_SaveOfAnUnchangedTableOnDisk(benchmark::State& state) {
  const std::string folder = EnterFolderWithDataFile(DiskFolder());
  for (auto _ : state) SaveContacts();
  if (ProbeIo() != 0) state.SkipWithError("a save failed");
  LeaveFolder(folder);
}
BENCHMARK(BM_SaveOfAnUnchangedTableOnDisk)->Unit(benchmark::kMillisecond);

}  // namespace
