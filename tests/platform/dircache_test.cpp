// Directory listings kept between lookups: never a stale answer, whoever changed the
// directory, and a directory read once while it stays as it was.
#include <sys/stat.h>

#include <chrono>
#include <functional>

#include "fixture.h"
#include "platform/dircache.h"
#include "platform/interpreter.h"

namespace {

using platfix::Machine;

struct Cache : Machine {
    void SetUp() override {
        Machine::SetUp();
        tree.mkdir("c/other");
        tree.write("c/inst/A.TXT", "a");
        tree.write("c/inst/OLD.TXT", "old");
        boot();
    }
    // What find-first/next shows of a pattern, in order.
    static std::vector<std::string> listing(const char* pattern = "*.*") {
        std::vector<std::string> names;
        plat::FindData fd;
        for (bool ok = plat::findFirst(fd, pattern, 0); ok; ok = plat::findNext(fd))
            names.push_back(fd.name);
        return names;
    }
    static bool resolves(const char* dos) {
        std::string host;
        return plat::resolvePath(dos, host);
    }
    void script(const std::string& rel, const std::string& body) {
        tree.write(rel, "#!/bin/sh\n" + body);
        ASSERT_EQ(chmod((tree / rel).c_str(), 0755), 0);
    }
};

using Names = std::vector<std::string>;

TEST_F(Cache, TheProgramsOwnChangesAreSeenAtOnce) {
    script("c/other/MAKER.SH", "echo child > CHILD.TXT\n");
    struct Step {
        const char* what;
        std::function<void()> act;
        Names after;
    };
    const Step steps[] = {
        {"redirection",
         [] { plat::dosSystem("ver > NEW1.TXT"); },
         {"A.TXT", "NEW1.TXT", "OLD.TXT"}},
        {"dosOpen",
         [] {
             FILE* f = plat::dosOpen("new2.txt", "wt");
             ASSERT_NE(f, nullptr);
             std::fclose(f);
         },
         {"A.TXT", "NEW1.TXT", "NEW2.TXT", "OLD.TXT"}},
        {"copy",
         [] { plat::dosSystem("copy /b A.TXT NEW3.TXT > nul"); },
         {"A.TXT", "NEW1.TXT", "NEW2.TXT", "NEW3.TXT", "OLD.TXT"}},
        {"del",
         [] { plat::dosSystem("del OLD.TXT"); },
         {"A.TXT", "NEW1.TXT", "NEW2.TXT", "NEW3.TXT"}},
        {"child program",
         [] { plat::dosSystem("C:\\OTHER\\MAKER.SH"); },
         {"A.TXT", "CHILD.TXT", "NEW1.TXT", "NEW2.TXT", "NEW3.TXT"}},
        {"append in place",
         [] { plat::dosSystem("copy /b A.TXT + NEW1.TXT > nul"); },
         {"A.TXT", "CHILD.TXT", "NEW1.TXT", "NEW2.TXT", "NEW3.TXT"}},
    };
    ASSERT_EQ(listing(), (Names{"A.TXT", "OLD.TXT"}));
    ASSERT_FALSE(resolves("NEW1.TXT"));
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(listing(), s.after) << s.what;
        for (const std::string& n : s.after) EXPECT_TRUE(resolves(n.c_str())) << s.what << " " << n;
    }
    EXPECT_FALSE(resolves("OLD.TXT"));
    EXPECT_EQ(e2e::readFile(tree / "c/inst/CHILD.TXT"), "child\n");
}

TEST_F(Cache, ChangesBehindItsBackAreSeen) {
    namespace fs = std::filesystem;
    struct Step {
        const char* what;
        std::function<void()> act;
        Names after;
    };
    const std::string inst = (tree / "c/inst").string();
    const Step steps[] = {
        {"file made", [&] { tree.write("c/inst/B.TXT", "bb"); }, {"A.TXT", "B.TXT", "OLD.TXT"}},
        {"file removed", [&] { fs::remove(inst + "/OLD.TXT"); }, {"A.TXT", "B.TXT"}},
        {"renamed", [&] { fs::rename(inst + "/B.TXT", inst + "/C.TXT"); }, {"A.TXT", "C.TXT"}},
        {"case twin before it", [&] { tree.write("c/inst/C.txt", "c"); }, {"A.TXT", "C.TXT"}},
        {"file turned directory",
         [&] {
             fs::remove(inst + "/A.TXT");
             fs::create_directory(inst + "/A.TXT");
         },
         {"C.TXT"}},
    };
    ASSERT_EQ(listing(), (Names{"A.TXT", "OLD.TXT"}));
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(listing(), s.after) << s.what;
    }
    // The first in byte order of two names that differ only in case is the one DOS sees.
    std::string host;
    ASSERT_TRUE(plat::resolvePath("c.txt", host));
    EXPECT_EQ(host.substr(host.size() - 6), "/C.TXT");
    // A name that is still found may come from a listing checked a moment ago: the
    // other process's change shows within the trust time.
    fs::remove(inst + "/C.TXT");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        ASSERT_TRUE(plat::resolvePath("C.TXT", host));
    } while (host.substr(host.size() - 6) != "/C.txt" &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(host.substr(host.size() - 6), "/C.txt");
    // A directory on the way made, then its file.
    EXPECT_FALSE(resolves("SUB\\X.TXT"));
    tree.write("c/inst/SUB/X.TXT", "x");
    EXPECT_TRUE(resolves("SUB\\X.TXT"));
    EXPECT_EQ(listing("SUB\\*.*"), (Names{"X.TXT"}));
}

// A name without wildcards: found from a listing checked lately, but never shown once it
// is gone, and found at once when it appears.
TEST_F(Cache, OneNameBehindItsBackIsSeenAtOnce) {
    namespace fs = std::filesystem;
    const std::string inst = (tree / "c/inst").string();
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* name;
        bool found;
    };
    const Step steps[] = {
        {"file made", [&] { tree.write("c/inst/B.TXT", "bb"); }, "B.TXT", true},
        {"file removed", [&] { fs::remove(inst + "/B.TXT"); }, "B.TXT", false},
        {"only a case twin left",
         [&] {
             fs::remove(inst + "/A.TXT");
             tree.write("c/inst/a.txt", "aa");
         },
         "A.TXT", true},
        {"file turned directory",
         [&] {
             fs::remove(inst + "/OLD.TXT");
             fs::create_directory(inst + "/OLD.TXT");
         },
         "OLD.TXT", false},
    };
    ASSERT_EQ(listing("A.TXT"), (Names{"A.TXT"}));
    ASSERT_EQ(listing("OLD.TXT"), (Names{"OLD.TXT"}));
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(listing(s.name), s.found ? Names{s.name} : Names{}) << s.what;
    }
    plat::FindData fd;
    ASSERT_TRUE(plat::findFirst(fd, "A.TXT", 0));
    EXPECT_EQ(fd.size, 2u);  // the twin's status, not the one removed
}

TEST_F(Cache, AnUnchangedDirectoryIsReadOnce) {
    ASSERT_TRUE(resolves("A.TXT"));
    unsigned long before = plat::dirCacheReads();
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(resolves("a.txt"));
        EXPECT_FALSE(resolves("NONE.TXT"));
        EXPECT_EQ(listing("*.TXT").size(), 2u);
    }
    EXPECT_EQ(plat::dirCacheReads(), before);
    // A redirection that makes a file adds its name; one to a file that is there changes
    // no name. Neither reads the listing again.
    plat::dosSystem("ver > NEW.TXT");
    EXPECT_TRUE(resolves("NEW.TXT"));
    EXPECT_EQ(listing("*.TXT").size(), 3u);
    plat::dosSystem("ver > new.txt");
    plat::dosSystem("ver >> A.TXT");
    EXPECT_EQ(listing("*.TXT").size(), 3u);
    EXPECT_EQ(plat::dirCacheReads(), before);
}

TEST_F(Cache, TheProgramsOwnNamesAreAddedWithoutReadingAgain) {
    ASSERT_EQ(listing(), (Names{"A.TXT", "OLD.TXT"}));
    unsigned long before = plat::dirCacheReads();
    FILE* f = plat::dosOpen("new.txt", "wt");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(listing(), (Names{"A.TXT", "NEW.TXT", "OLD.TXT"}));
    plat::dosSystem("copy /b A.TXT COPY.TXT > nul");
    plat::dosSystem("del OLD.TXT");
    EXPECT_EQ(listing(), (Names{"A.TXT", "COPY.TXT", "NEW.TXT"}));
    EXPECT_FALSE(resolves("OLD.TXT"));
    EXPECT_EQ(plat::dirCacheReads(), before);
    // A file made behind the program's back right after is still seen.
    tree.write("c/inst/LATE.TXT", "late");
    EXPECT_EQ(listing(), (Names{"A.TXT", "COPY.TXT", "LATE.TXT", "NEW.TXT"}));
}

TEST_F(Cache, ADirectoryTooLargeToKeepIsStillRightEveryTime) {
    const int n = 1500;  // more names than one kept listing holds
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "c/other/F%04d.TXT", n - 1 - i);
        tree.write(name, "");
    }
    Names all = listing("C:\\OTHER\\*.TXT");
    ASSERT_EQ(all.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(all.front(), "F0000.TXT");
    EXPECT_EQ(all.back(), "F1499.TXT");
    EXPECT_TRUE(resolves("C:\\OTHER\\f0777.txt"));
    EXPECT_FALSE(resolves("C:\\OTHER\\ZZZ.TXT"));
    tree.write("c/other/ZZZ.TXT", "z");
    EXPECT_TRUE(resolves("C:\\OTHER\\ZZZ.TXT"));
    EXPECT_EQ(listing("C:\\OTHER\\Z*.*"), (Names{"ZZZ.TXT"}));
}

TEST_F(Cache, ManyDirectoriesInTurn) {
    // More directories than listings kept: each still answers for itself.
    const int dirs = 12;
    for (int d = 0; d < dirs; ++d)
        tree.write("c/other/D" + std::to_string(d) + "/F" + std::to_string(d) + ".TXT", "");
    for (int round = 0; round < 2; ++round) {
        for (int d = 0; d < dirs; ++d) {
            std::string dir = "C:\\OTHER\\D" + std::to_string(d) + "\\";
            EXPECT_EQ(listing((dir + "*.*").c_str()), (Names{"F" + std::to_string(d) + ".TXT"}));
            EXPECT_FALSE(resolves((dir + "F" + std::to_string(d + 1) + ".TXT").c_str()));
        }
    }
}

TEST_F(Cache, CopyIsByteExactWhereTheKernelCannotCopy) {
    // From another kind of file system the copy goes through the program's own buffer.
    std::filesystem::path shm = "/dev/shm";
    if (!std::filesystem::is_directory(shm)) GTEST_SKIP() << "no /dev/shm";
    const e2e::TempTree other(shm);  // removed also when a check below fails
    const std::string tmpl = other.root.string();
    std::string data(100000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
    { std::ofstream(tmpl + "/SRC.BIN", std::ios::binary) << data; }
    plat::Settings s = plat::settings();
    s.driveRoot[3] = tmpl;
    plat::mutableSettings() = s;
    plat::initDrives();
    tree.write("c/inst/R.TXT", "r");
    EXPECT_EQ(plat::dosSystem("copy /b R.TXT + D:\\SRC.BIN > nul"), 0);
    EXPECT_EQ(plat::dosSystem("copy /b D:\\SRC.BIN COPY.BIN > nul"), 0);
    EXPECT_EQ(plat::dosSystem("copy /b A.TXT D:\\ > nul"), 0);
    EXPECT_EQ(plat::dosSystem("copy /b COPY.BIN nul > msg.txt"), 0);
    EXPECT_EQ(e2e::readFile(tree / "c/inst/R.TXT"), "r" + data);
    EXPECT_EQ(e2e::readFile(tree / "c/inst/COPY.BIN"), data);
    EXPECT_EQ(e2e::readFile(tmpl + "/A.TXT"), "a");
    EXPECT_EQ(e2e::readFile(tree / "c/inst/msg.txt"), "        1 file(s) copied\r\n");
}

}  // namespace
