// The one way the tools write a file the user named: only a regular file,
// never through or over a symbolic link, and never half-written.
//
// Open() checks the target and makes a temporary file in the target's own
// directory (so the final rename is atomic and on the same file system). The
// job, or the control on its behalf, writes to temp_path(); Commit() renames
// the temporary file over the target. Without Commit() the destructor removes
// the temporary file, so a failed or interrupted run leaves an existing
// target exactly as it was.
//
// The target "-" means standard output: the temporary file then sits in
// $TMPDIR (a recording needs a seekable file) and Commit() copies it out.
//
// Not thread-safe; one owner.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tools {

class OutputFile {
 public:
  enum class Existing {
    kReplace,  // a regular file of that name is replaced at Commit()
    kKeep,     // Commit() fails with EEXIST rather than replace anything
  };

  // Checks `target` and creates the temporary file. nullptr with a message
  // naming the path and the reason ("cannot write X: Is a directory") when
  // the target is a directory, device, FIFO, socket or symbolic link, or its
  // directory does not take a new file.
  static std::unique_ptr<OutputFile> Open(const std::string& target, std::string* error,
                                          Existing existing = Existing::kReplace);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& target() const { return target_; }
  bool to_stdout() const { return to_stdout_; }
  // Where the bytes go until Commit(). A name others may open by path (the
  // control's recorder and snapshot writer do); it lives until Commit() or
  // destruction.
  const std::string& temp_path() const { return temp_; }

  // Appends bytes to the temporary file. False with errno text in *error.
  bool Write(std::span<const uint8_t> bytes, std::string* error);
  // Bytes in the temporary file now.
  uintmax_t size() const;

  // Puts the file in place (or copies it to standard output). Refuses when
  // the temporary file was replaced by something else meanwhile, or when the
  // target turned into something that is not a regular file. After a failed
  // Commit() the temporary file is still removed by the destructor.
  bool Commit(std::string* error);

 private:
  OutputFile() = default;
  bool CopyToStdout(std::string* error);

  std::string target_, temp_;
  bool to_stdout_ = false;
  Existing existing_ = Existing::kReplace;
  bool committed_ = false;
  int fd_ = -1;
  dev_t dev_ = 0;  // identity of the temporary file we made
  ino_t ino_ = 0;
};

// "cannot write PATH: REASON" for errno `err`.
std::string CannotWrite(const std::string& path, int err);

}  // namespace tools
