// Files that replace their old ones together: a published group puts
// every file in place, an unpublished one (a later file failed) leaves
// every old file as it was and no temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "miscli/atomic_file.h"
#include "miscli/error.h"
#include "qpl_support.h"

namespace fs = std::filesystem;

namespace {

class Group : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* n : {"a.txt", "b.txt"}) qpltest::write_file(at(n), "old");
    }
    std::string at(const std::string& name) const { return (dir_.path() / name).string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir_.path())) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    void write(const std::string& name, const std::string& text) {
        miscli::AtomicFile f(at(name));
        f.write(text.data(), text.size());
        f.commit();
    }
    qpltest::ScratchDir dir_;
};

TEST_F(Group, PublishedFilesAppearTogether) {
    {
        miscli::CommitGroup g;
        write("a.txt", "new a");
        write("c.txt", "new c");
        // Complete, but not yet in place.
        EXPECT_EQ(qpltest::read_file(at("a.txt")), "old");
        EXPECT_FALSE(fs::exists(at("c.txt")));
        g.publish();
    }
    EXPECT_EQ(qpltest::read_file(at("a.txt")), "new a");
    EXPECT_EQ(qpltest::read_file(at("c.txt")), "new c");
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    // After the group a file goes in place at once again.
    write("b.txt", "new b");
    EXPECT_EQ(qpltest::read_file(at("b.txt")), "new b");
}

TEST_F(Group, AFailureLeavesEveryOldFile) {
    try {
        miscli::CommitGroup g;
        write("a.txt", "new a");
        write("b.txt", "new b");
        write("missing/c.txt", "c");  // throws: the folder takes no file
        g.publish();
        FAIL() << "no error";
    } catch (const miscli::Error& e) {
        EXPECT_NE(e.line().find("missing/c.txt"), std::string::npos) << e.line();
    }
    EXPECT_EQ(qpltest::read_file(at("a.txt")), "old");
    EXPECT_EQ(qpltest::read_file(at("b.txt")), "old");
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(Group, OneGroupAtATime) {
    miscli::CommitGroup g;
    EXPECT_THROW(miscli::CommitGroup second, miscli::Error);
}

// What would make a rename fail is looked for before the first rename:
// a folder that appeared under a later name after its file was complete
// leaves the earlier old files in place.
TEST_F(Group, AFolderMadeUnderALaterNameReplacesNone) {
    {
        miscli::CommitGroup g;
        write("a.txt", "new a");
        write("b.txt", "new b");
        write("d.txt", "new d");
        fs::create_directory(at("d.txt"));
        try {
            g.publish();
            ADD_FAILURE() << "published over a folder";
        } catch (const miscli::Error& e) {
            EXPECT_EQ(e.line(), " Cannot write " + at("d.txt") + ": Is a directory");
        }
    }
    EXPECT_EQ(qpltest::read_file(at("a.txt")), "old");
    EXPECT_EQ(qpltest::read_file(at("b.txt")), "old");
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "b.txt", "d.txt"}));
}

}  // namespace
