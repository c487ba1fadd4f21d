// Helpers for the plot library tests: split output into lines, let
// Ghostscript render an EPS text, catch an error line, capture standard
// output, and work in a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "miscli/error.h"
#include "miscli/note.h"

namespace qpltest {

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// How often what occurs in text.
inline int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}

// Ghostscript must render the file without a word of complaint.
inline void expect_gs_renders_file(const std::filesystem::path& file) {
    const std::filesystem::path log = file.string() + ".gslog";
    const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + file.string() + "' >'" +
                            log.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << "Ghostscript failed on " << file << ":\n" << read_file(log);
    EXPECT_EQ(read_file(log), "") << "Ghostscript complained about " << file;
    std::filesystem::remove(log);
}

inline void expect_gs_renders(const std::string& eps) {
    char name[] = "/tmp/qpl_gs_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    write_file(name, eps);
    expect_gs_renders_file(name);
    std::filesystem::remove(name);
}

// The console line of what a reader reported without ending the run; ""
// when it reported nothing.
inline std::string reported(const std::optional<miscli::Error>& e) { return e ? e->line() : ""; }

// The console lines of a reader's notes, each with its line end, as the
// program prints them.
inline std::string note_lines(const miscli::Notes& notes) {
    std::string text;
    for (const miscli::Note& n : notes) text += miscli::note_line(n) + "\n";
    return text;
}

inline std::string fatal_line(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const miscli::Error& e) {
        return e.line();
    }
    return "<no error>";
}

// The error line fn throws while a file may grow to at most bytes: the
// limit stands in for a full disk, as a write sees it (the signal such a
// write raises is ignored). The limit ends with fn, however fn ends.
inline std::string fatal_line_within_file_size(rlim_t bytes, const std::function<void()>& fn) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct Limit {
        rlimit old{};
        bool set = false;
        explicit Limit(rlim_t b) {
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = b;
            set = setrlimit(RLIMIT_FSIZE, &small) == 0;
        }
        ~Limit() {
            if (set) setrlimit(RLIMIT_FSIZE, &old);
        }
    } limit(bytes);
    if (!limit.set) return "<the file size limit could not be set>";
    return fatal_line(fn);
}

// Standard output goes to a file while this lives; text() reads it back.
class StdoutCapture {
public:
    StdoutCapture() {
        std::fflush(stdout);
        char name[] = "/tmp/qpl_out_XXXXXX";
        fd_ = mkstemp(name);
        path_ = name;
        saved_ = dup(1);
        dup2(fd_, 1);
    }
    ~StdoutCapture() {
        restore();
        ::close(fd_);
        std::filesystem::remove(path_);
    }
    std::string text() {
        restore();
        return read_file(path_);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, 1);
        ::close(saved_);
        saved_ = -1;
    }
    int fd_ = -1;
    int saved_ = -1;
    std::filesystem::path path_;
};

// A fresh directory that is the working directory while this lives.
class ScratchDir {
public:
    ScratchDir() {
        char name[] = "/tmp/qpl_dir_XXXXXX";
        path_ = mkdtemp(name);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchDir() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path old_;
};

}  // namespace qpltest
