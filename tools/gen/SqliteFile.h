// Writes SQLite database files through the SQLite ODBC driver (fixtures, generator).
#pragma once
#include <string>
#include <vector>

namespace tsgen {

class SqliteFile {
 public:
  SqliteFile() = default;
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  // Creates (or opens) the file at a Windows path; an existing file is replaced when bReplace.
  bool Create(const std::string& path, bool bReplace = true);
  bool Exec(const std::string& sql);
  bool Begin() { return Exec("BEGIN"); }
  bool Commit() { return Exec("COMMIT"); }
  void Close();
  const std::string& Error() const { return m_error; }

 private:
  void* m_env = nullptr;
  void* m_dbc = nullptr;
  std::string m_error;
};

// Windows path to the path a Unix ODBC driver needs under Wine (unchanged elsewhere).
std::string DriverPath(const std::string& winPath);
// Starts "/bin/sh -c line" as a Unix child of Wine and returns at once. Wine gives such a
// child no process handle (and leaves in the thread handle a handle of this process that is
// not the caller's to close): the caller waits for a file the command writes.
bool StartUnixShell(const std::string& line);
// SQL text literal with quotes doubled.
std::string SqlQuote(const std::string& s);

}  // namespace tsgen
