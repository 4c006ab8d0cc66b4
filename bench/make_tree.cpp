// Writes a deterministic tree for the benchmark: mixed extensions and sizes,
// known hits by name and by contents, and some large files without hits.
//
//   make_tree ROOT FILES DIRS
//
// Writes the hits it made to ROOT.expected, one "name PATH" or "contents PATH"
// line each, and prints their counts.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }
};

const char* const Extensions[] = {"txt",  "c",   "h",  "md",  "log",  "dat",
                                  "html", "ini", "py", "cpp", "json", "csv"};
// Weights out of 100: about a quarter of the files are .txt.
const int Weights[] = {26, 10, 8, 8, 8, 8, 6, 5, 6, 6, 5, 4};

const char* const Words[] = {"alpha",  "bravo",    "charlie", "delta",  "echo",    "foxtrot",
                             "golf",   "hotel",    "india",   "juliet", "kilo",    "lima",
                             "mike",   "november", "oscar",   "papa",   "quebec",  "romeo",
                             "sierra", "tango",    "uniform", "victor", "whiskey", "xray",
                             "yankee", "zulu",     "the",     "of",     "and"};

void MakeText(Random& random, std::string& out, std::size_t size) {
  out.clear();
  while (out.size() < size) {
    out += Words[random.Below(sizeof Words / sizeof *Words)];
    out += random.Below(12) == 0 ? '\n' : ' ';
  }
  out.resize(size);
}

bool WriteFile(const std::string& path, const std::string& data) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return close(fd) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_tree ROOT FILES DIRS\n");
    return 2;
  }
  const std::string root = argv[1];
  const long files = std::atol(argv[2]);
  const long dirs = std::atol(argv[3]);
  if (files <= 0 || dirs <= 0 || mkdir(root.c_str(), 0755) != 0) {
    std::fprintf(stderr, "make_tree: bad arguments or %s exists\n", root.c_str());
    return 2;
  }

  // Directories: a tree three levels deep, so paths stay short.
  std::vector<std::string> directories;
  directories.reserve(static_cast<std::size_t>(dirs));
  Random random{0x5eed5eedULL};
  for (long d = 0; d < dirs; ++d) {
    std::string path;
    if (d < 20) {
      path = root + "/top" + std::to_string(d);
    } else {
      const std::string& parent = directories[random.Below(d < 400 ? 20 : 400)];
      path = parent + "/dir" + std::to_string(d);
    }
    if (mkdir(path.c_str(), 0755) != 0) {
      std::perror(path.c_str());
      return 1;
    }
    directories.push_back(path);
  }

  std::string expectedPath = root + ".expected";
  FILE* expected = std::fopen(expectedPath.c_str(), "w");
  if (expected == nullptr) {
    return 1;
  }

  const std::string needle = "QuartzNeedle";
  std::string text;
  long contentHits = 0, nameHits = 0;
  for (long f = 0; f < files; ++f) {
    int pick = static_cast<int>(random.Below(100));
    std::size_t e = 0;
    while (pick >= Weights[e]) {
      pick -= Weights[e++];
    }
    const bool isText = e == 0;
    const std::string& dir = directories[random.Below(static_cast<std::uint64_t>(dirs))];

    // One .txt in 800 has the needle in its name; one in 300 in its contents.
    bool nameHit = isText && random.Below(800) == 0;
    bool contentHit = isText && !nameHit && random.Below(300) == 0 && contentHits < 200;
    std::string name = (nameHit ? "needle_" : "file") + std::to_string(f) + "." + Extensions[e];

    // Sizes: mostly small, a few large files without hits.
    std::size_t size = 200 + random.Below(12000);
    if (random.Below(2000) == 0 && !contentHit) {
      size = 1000000 + random.Below(3000000);
    }
    MakeText(random, text, size);
    if (contentHit) {
      // Inside one 1024-byte block, so every tool can see it.
      std::size_t block = random.Below(size / 1024 + 1);
      std::size_t at = block * 1024 + 100;
      if (at + needle.size() > text.size()) {
        at = 0;
      }
      std::string variant = needle;
      if (random.Below(2)) {
        variant = "qUARTZnEEDLE";
      }
      text.replace(at, variant.size(), variant);
      ++contentHits;
    }
    std::string path = dir + "/" + name;
    if (!WriteFile(path, text)) {
      std::perror(path.c_str());
      return 1;
    }
    if (nameHit) {
      std::fprintf(expected, "name %s\n", path.c_str());
      ++nameHits;
    }
    if (contentHit) {
      std::fprintf(expected, "contents %s\n", path.c_str());
    }
  }
  std::fclose(expected);
  std::printf("%ld files in %ld directories: %ld name hits, %ld contents hits\n", files, dirs,
              nameHits, contentHits);
  return 0;
}
