// How many name look-ups a mounted tree answers per second with a given
// number of threads asking at once, each waiting for its answer before the
// next: the ceiling that every tool reading the tree shares, since each
// file a search opens costs at least a look-up, an opening and a read.
//
//   lookup_rate TREE MOUNT THREADS...
//
// TREE is the tree as it is on the serving side (listed there, quickly),
// MOUNT the same tree through the mount. For each thread count in turn it
// looks up files of its own that nothing of this run looked up before, each
// once, so that every look-up asks the server; the directories are opened
// first, untimed. Prints "threads N lookups_per_s R" for each count.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct File {
  std::size_t directory;  // Into the list of directories.
  std::string name;
};

// Every regular file below `root`, directory by directory, each directory
// given by its path below the root ("" for the root itself).
void Walk(const std::string& root, const std::string& relative, std::vector<std::string>& dirs,
          std::vector<File>& files) {
  const std::string path = relative.empty() ? root : root + "/" + relative;
  DIR* listing = opendir(path.c_str());
  if (listing == nullptr) {
    return;
  }
  const std::size_t index = dirs.size();
  dirs.push_back(relative);
  std::vector<std::string> subdirectories;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    if (entry->d_type == DT_DIR) {
      subdirectories.push_back(relative.empty() ? name : relative + "/" + name);
    } else if (entry->d_type == DT_REG) {
      files.push_back({index, name});
    }
  }
  closedir(listing);
  for (const std::string& subdirectory : subdirectories) {
    Walk(root, subdirectory, dirs, files);
  }
}

// Runs `work(i)` for every i below `count` on `threads` threads; the
// seconds it took.
template <typename Work>
double OnThreads(int threads, std::size_t count, Work work) {
  std::atomic<std::size_t> next = 0;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&] {
      for (std::size_t i; (i = next.fetch_add(1)) < count;) {
        work(i);
      }
    });
  }
  for (std::thread& thread : running) {
    thread.join();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: lookup_rate TREE MOUNT THREADS...\n");
    return 2;
  }
  const std::string tree = argv[1];
  const std::string mount = argv[2];
  std::vector<std::string> dirs;
  std::vector<File> files;
  Walk(tree, "", dirs, files);
  // Neighbours in the list, looked up at the same time, are of different
  // directories: a first look-up of a name waits for any other first
  // look-up in the same directory on some mounts, which would measure the
  // directory rather than the share.
  std::vector<std::vector<File>> byDirectory(dirs.size());
  for (File& file : files) {
    byDirectory[file.directory].push_back(std::move(file));
  }
  files.clear();
  for (std::size_t round = 0;; ++round) {
    bool any = false;
    for (std::vector<File>& inDirectory : byDirectory) {
      if (round < inDirectory.size()) {
        files.push_back(std::move(inDirectory[round]));
        any = true;
      }
    }
    if (!any) {
      break;
    }
  }
  std::vector<int> descriptors(dirs.size(), -1);

  std::size_t used = 0;
  for (int a = 3; a < argc; ++a) {
    const int threads = std::atoi(argv[a]);
    if (threads < 1) {
      std::fprintf(stderr, "lookup_rate: '%s' is no thread count\n", argv[a]);
      return 2;
    }
    // Enough for a second or so at the rates a slow link allows, and never
    // a file an earlier count looked up.
    const std::size_t want = std::max<std::size_t>(200, 100 * static_cast<std::size_t>(threads));
    const std::size_t count = std::min(want, files.size() - used);
    if (count == 0) {
      std::fprintf(stderr, "lookup_rate: no files left to look up for %d threads\n", threads);
      return 1;
    }
    const File* slice = files.data() + used;
    used += count;
    std::vector<std::size_t> needed;
    std::vector<bool> listed(dirs.size(), false);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t directory = slice[i].directory;
      if (descriptors[directory] < 0 && !listed[directory]) {
        listed[directory] = true;
        needed.push_back(directory);
      }
    }
    OnThreads(threads, needed.size(), [&](std::size_t i) {
      const std::string& relative = dirs[needed[i]];
      const std::string path = relative.empty() ? mount : mount + "/" + relative;
      descriptors[needed[i]] = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    });
    std::atomic<std::size_t> failed = 0;
    const double seconds = OnThreads(threads, count, [&](std::size_t i) {
      struct stat status;
      if (fstatat(descriptors[slice[i].directory], slice[i].name.c_str(), &status,
                  AT_SYMLINK_NOFOLLOW) != 0) {
        failed.fetch_add(1);
      }
    });
    if (failed > 0) {
      std::fprintf(stderr, "lookup_rate: %zu of %zu look-ups failed\n", failed.load(), count);
      return 1;
    }
    std::printf("threads %d lookups_per_s %.0f\n", threads, static_cast<double>(count) / seconds);
  }
  return 0;
}
