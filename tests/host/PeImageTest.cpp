// The built library as the host sees it: its export table, its shared instance
// counter section, and the counter seen from two processes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// Checks the built 32-bit library from outside, by parsing its file and by loading it. PeImage
// reads the file into memory and finds sections and export names through its headers.
// InstanceCount combines both views: the file tells where the counter's section lies, the loaded
// module supplies the live value. The tests compare the export list, measure how many argument
// bytes exports remove from the stack, and watch the counter while a second process holds the
// library.
struct PeImage {
  std::vector<unsigned char> bytes;
  // Both pointers refer into bytes, so they hold only while that vector keeps its buffer.
  const IMAGE_NT_HEADERS32* nt = nullptr;
  const IMAGE_SECTION_HEADER* sections = nullptr;

  // A file that cannot be opened leaves bytes empty and fails the size check. The other methods
  // use nt without testing it, so they need a Load that returned true.
  bool Load(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(IMAGE_DOS_HEADER)) return false;
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
    nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes.data() + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
    sections = IMAGE_FIRST_SECTION(nt);
    return true;
  }
  // Section names fill a fixed 8-byte field and have no terminator when all 8 are used, as with
  // .MySareD. The bounded comparison stops at the field's end.
  const IMAGE_SECTION_HEADER* Section(const char* name) const {
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i)
      if (strncmp(reinterpret_cast<const char*>(sections[i].Name), name, IMAGE_SIZEOF_SHORT_NAME) == 0)
        return &sections[i];
    return nullptr;
  }
  // Translates an address in the loaded image into a place in the file data, where sections lie at
  // other offsets. With a section at address 0x3000 and file offset 0x1200, 0x3010 becomes offset
  // 0x1210. An address outside the sections gives null.
  const unsigned char* At(DWORD rva) const {
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const auto& s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
        return bytes.data() + s.PointerToRawData + (rva - s.VirtualAddress);
    }
    return nullptr;
  }
  std::vector<std::string> ExportNames() const {
    std::vector<std::string> names;
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(At(dir.VirtualAddress));
    if (!exp) return names;
    auto rvas = reinterpret_cast<const DWORD*>(At(exp->AddressOfNames));
    // The name table holds addresses rather than text, so each entry needs its own translation.
    for (DWORD i = 0; i < exp->NumberOfNames; ++i) names.push_back(reinterpret_cast<const char*>(At(rvas[i])));
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The counter is the only variable of the shared section.
LONG InstanceCount(HMODULE h) {
  PeImage pe;
  char path[MAX_PATH];
  GetModuleFileNameA(h, path, MAX_PATH);
  if (!pe.Load(path)) return -1;
  const IMAGE_SECTION_HEADER* s = pe.Section(".MySareD");
  if (!s) return -1;
  // A module handle is the load address, so this reads the mapped section rather than the file's
  // initial value. Volatile forces a fresh read, since another process may have changed the
  // counter.
  return *reinterpret_cast<volatile LONG*>(reinterpret_cast<BYTE*>(h) + s->VirtualAddress);
}

}  // namespace

// Comparing whole sorted lists makes an additional export fail the test just as a missing one
// does.
TEST(PeImage, ExportsExactlyTheHostInterface) {
  PeImage pe;
  ASSERT_TRUE(pe.Load(tstest::ExeDir() + "Tillscope.dll"));
  std::vector<std::string> expected = {
      "SearchDlg_DoModal",      "SearchDlg_DoModalEx",       "SearchDlg_ForceGo",        "SearchDlg_ForceGoEx",
      "SearchDlg_Modeless",     "SearchDlg_ModelessEx",      "SearchDlg_SetIDnPAssWD",   "SearchDlg_SetMDB",
      "SearchDlg_SetMDBLimit",  "SearchDlg_SetMDB_POS",      "SearchDlg_UpdateDB",       "_SearchDlg_ExportDBArray@36",
      "_SearchDlg_ImportDBArray@32", "_SearchDlg_SetInfo@12"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, pe.ExportNames());
}

// Calls fn with nWords zero arguments and returns how many argument bytes the callee
// removed from the stack (stdcall: all of them).
static int PoppedBytes(FARPROC fn, int nWords) {
  // left is what remains of the pushed bytes after the call. With 3 words, 12 bytes are pushed; a
  // callee that removes them leaves 0 and the result is 12, while one that removes nothing leaves
  // 12 and the result is 0.
  int pushed = nWords * 4, left;
  // The stack pointer is saved in esi, which the callee must preserve, and restored from there
  // afterwards. The stack is therefore right again even if the callee removed an unexpected
  // amount.
  __asm__ volatile(
      "mov %%esp, %%esi\n\t"
      "mov %1, %%ecx\n\t"
      "1:\n\t"
      "test %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "pushl $0\n\t"
      "dec %%ecx\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "call *%2\n\t"
      "mov %%esi, %%eax\n\t"
      "sub %%esp, %%eax\n\t"
      "mov %%esi, %%esp\n\t"
      : "=&a"(left), "+d"(nWords)  // edx: read before the call, not kept by the callee
      : "b"(fn)
      : "ecx", "esi", "memory", "cc");
  return pushed - left;
}

TEST(PeImage, ExportsRemoveTheirArgumentsLikeTheHostExpects) {
  HMODULE h = LoadLibraryA((tstest::ExeDir() + "Tillscope.dll").c_str());
  ASSERT_NE(nullptr, h);
  // Exports whose call with zero arguments has no effect beyond module globals. The
  // four open exports get their sizes from the decorated symbols the .def maps.
  struct Case { const char* name; int bytes; } cases[] = {
      {"SearchDlg_SetMDB", 12},          {"SearchDlg_ForceGoEx", 40},        {"SearchDlg_ForceGo", 32},
      {"SearchDlg_SetMDBLimit", 36},     {"SearchDlg_SetMDB_POS", 16},       {"SearchDlg_UpdateDB", 8},
      {"SearchDlg_SetIDnPAssWD", 8},     {"_SearchDlg_SetInfo@12", 12},      {"_SearchDlg_ImportDBArray@32", 32},
      {"_SearchDlg_ExportDBArray@36", 36}};
  for (const Case& c : cases) {
    FARPROC fn = GetProcAddress(h, c.name);
    ASSERT_NE(nullptr, fn) << c.name;
    // Arguments are pushed as 4-byte words, so 36 bytes means 9 zeros.
    EXPECT_EQ(c.bytes, PoppedBytes(fn, c.bytes / 4)) << c.name;
  }
  for (const char* name : {"SearchDlg_DoModal", "SearchDlg_DoModalEx", "SearchDlg_Modeless", "SearchDlg_ModelessEx"})
    EXPECT_NE(nullptr, GetProcAddress(h, name)) << name;
  FreeLibrary(h);
}

TEST(PeImage, InstanceCounterIsSharedBetweenProcesses) {
  PeImage pe;
  ASSERT_TRUE(pe.Load(tstest::ExeDir() + "Tillscope.dll"));
  const IMAGE_SECTION_HEADER* s = pe.Section(".MySareD");
  ASSERT_NE(nullptr, s);
  // Without the shared flag each process would get its own copy of the counter and the second load
  // would not show here.
  EXPECT_TRUE(s->Characteristics & IMAGE_SCN_MEM_SHARED);
  EXPECT_TRUE(s->Characteristics & IMAGE_SCN_MEM_WRITE);
  EXPECT_GE(s->Misc.VirtualSize, 4u);

  HMODULE h = LoadLibraryA((tstest::ExeDir() + "Tillscope.dll").c_str());
  ASSERT_NE(nullptr, h);
  // Taken as a baseline instead of assuming 1, because another process may already have the
  // library loaded.
  const LONG mine = InstanceCount(h);
  EXPECT_GE(mine, 1);

  // The process id keeps test runs going on at the same time from using each other's events.
  const std::string tag = std::to_string(GetCurrentProcessId());
  const std::string readyName = "TillscopeTestReady" + tag, quitName = "TillscopeTestQuit" + tag;
  // Both events must exist before the child starts: it opens them by name and exits with code 4 if
  // one is missing.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
  HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, quitName.c_str());
  std::string cmd = "\"" + tstest::ExeDir() + "instance_holder.exe\" " + readyName + " " + quitName;
  STARTUPINFOA si{sizeof(si)};
  PROCESS_INFORMATION pi{};
  // CreateProcessA may write to the command line, so it gets the string's own buffer.
  ASSERT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, tstest::ExeDir().c_str(), &si,
                             &pi));
  // Waiting for the process as well ends the wait early if the child fails before signalling. The
  // result is then WAIT_OBJECT_0 + 1 and the check fails.
  HANDLE both[2] = {ready, pi.hProcess};
  EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, both, FALSE, 20000));
  // The child signals ready after loading the library, so its instance is already counted.
  EXPECT_EQ(mine + 1, InstanceCount(h));
  SetEvent(quit);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 20000));
  // Starts nonzero so that a failed query cannot pass for a successful exit.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(0u, code);
  // The child has unloaded the library and ended, so its share of the count must be gone.
  EXPECT_EQ(mine, InstanceCount(h));
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(ready);
  CloseHandle(quit);
  FreeLibrary(h);
}
