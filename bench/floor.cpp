// The floor: only the system calls an import must make, for a corpus whose
// entry boundaries are given (it parses nothing). Each input is read once;
// per entry one mkdir attempt and one open, write of the CR LF text, close;
// then the index is written to a temporary file and renamed into place.
// Uses nothing of Quibbet's library.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void fail(const std::string& what) {
  std::fprintf(stderr, "floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

std::string readAll(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) fail(path);
  struct stat st;
  fstat(fd, &st);
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t used = 0;
  while (used < bytes.size()) {
    ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
    if (n <= 0) fail(path);
    used += static_cast<std::size_t>(n);
  }
  close(fd);
  return bytes;
}

void writeCrLf(const std::string& path, const char* text, std::size_t size, std::string& buffer) {
  buffer.clear();
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] == '\n') buffer.push_back('\r');
    buffer.push_back(text[i]);
  }
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(path);
  if (write(fd, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size())) fail(path);
  if (close(fd) != 0) fail(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor MANIFEST STORE\n");
    return 2;
  }
  const std::string store = argv[2];
  std::ifstream manifest(argv[1]);
  struct File {
    std::string text, module, encoded;
    struct Entry {
      std::size_t offset, length;
      std::string name, encoded;
    };
    std::vector<Entry> entries;
  };
  std::vector<File> files;
  std::string word;
  while (manifest >> word) {
    File f;
    std::string path;
    std::size_t count;
    manifest >> path >> f.module >> f.encoded >> count;
    f.text = readAll(path);
    f.entries.resize(count);
    for (auto& e : f.entries) manifest >> e.offset >> e.length >> e.name >> e.encoded;
    files.push_back(std::move(f));
  }
  std::string buffer, index;
  for (const File& f : files) {
    const std::string dir = store + "/" + f.encoded;
    for (const auto& e : f.entries) {
      if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) fail(dir);
      writeCrLf(dir + "/" + e.encoded, f.text.data() + e.offset, e.length, buffer);
      index += f.module + "," + e.name + "\n";
    }
  }
  if (mkdir(store.c_str(), 0777) != 0 && errno != EEXIST) fail(store);
  const std::string temporary = store + "/.comptable-floor";
  writeCrLf(temporary, index.data(), index.size(), buffer);
  if (rename(temporary.c_str(), (store + "/comptable").c_str()) != 0) fail(temporary);
  return 0;
}
