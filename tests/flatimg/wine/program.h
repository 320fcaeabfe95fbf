// Flatimg.exe as the tests see it: started as its own process, found by its dialog, fed
// with drops as the shell makes them, and watched through its windows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class Program {
 public:
  // Starts the program and waits for its dialog; ok() tells whether both happened.
  explicit Program(const std::string& exe);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool ok() const { return dialog_ != nullptr; }
  HWND dialog() const { return dialog_; }
  HWND item(int id) const { return GetDlgItem(dialog_, id); }

  // The text of the log box, as UTF-16 and as the code page bytes the program set.
  std::wstring logText() const;
  std::string logBytes() const;

  // Drops the files, as the shell does, and waits until the log has grown by one
  // separator more (or a message box has come up, when expectBox). The paths are bytes of
  // the system's code page, or UTF-16 as the shell of a Unicode system hands them over.
  bool drop(const std::vector<std::string>& paths, bool expectBox = false);
  bool drop(const std::vector<std::wstring>& paths, bool expectBox = false);

  // A message box the program has open, or nullptr; waits up to timeoutMs.
  HWND messageBox(DWORD timeoutMs) const;

  // True when the process ended within timeoutMs with exit code 0.
  bool endsWithZero(DWORD timeoutMs);
  // True while the process runs and its dialog is there.
  bool running() const;

 private:
  template <typename Char>
  bool dropList(const std::vector<std::basic_string<Char>>& paths, bool expectBox);
  PROCESS_INFORMATION process_ = {};
  HWND dialog_ = nullptr;
};

// The Windows form of a path given by the test runner (Wine shows / as drive Z:).
std::string windowsPath(const std::string& path);
// The text of a window as UTF-16.
std::wstring windowText(HWND window);
