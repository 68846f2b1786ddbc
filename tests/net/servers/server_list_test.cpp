/*
 * Feeds text files to the server list reader and checks which entries survive. A file that cannot
 * be used, or that leaves no usable entry, must give one built-in server with index 0 selected;
 * otherwise the good entries are kept in file order. The fixture writes into a temporary folder
 * named after the process id, so test processes running side by side do not share a file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "net/servers/server_list.h"

namespace {

namespace fs = std::filesystem;

class ServerListFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("vantor-servers-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  servers::ServerList read(const std::string& text) {
    const fs::path file = folder_ / "servers.json";
    // Binary mode keeps bytes such as the embedded zero below unchanged. The unnamed stream is
    // closed at the end of this statement, before the reader opens the file.
    std::ofstream(file, std::ios::binary) << text;
    return servers::read_server_list(file);
  }

  static bool is_fallback(const servers::ServerList& list) {
    return list.entries.size() == 1 && list.entries[0].name == "Vantor Room 1" && list.entries[0].port == 7777 &&
           !list.entries[0].mode && !list.entries[0].host.empty() && list.selected == 0;
  }

  fs::path folder_;
};

TEST_F(ServerListFile, BrokenFilesGiveTheBuiltInServer) {
  EXPECT_TRUE(is_fallback(servers::read_server_list(folder_ / "missing.json")));
  EXPECT_TRUE(is_fallback(read("")));
  EXPECT_TRUE(is_fallback(read("[{")));
  EXPECT_TRUE(is_fallback(read(R"({"name":"A","host":"a","port":9000})")));
  EXPECT_TRUE(is_fallback(read("[]")));
  // Port 7810 lies in the crossload block, whose entries are dropped, so the list ends up empty.
  EXPECT_TRUE(is_fallback(read(R"([{"name":"A","host":"a","port":7810}])")));
  EXPECT_TRUE(is_fallback(read(std::string(R"([{"name":"A","host":"a","port":9000}])") + '\0' + "junk")));
}

TEST_F(ServerListFile, KeepsGoodEntriesInFileOrder) {
  const servers::ServerList list = read(R"([
    {"name":"Crossload elsewhere","host":"a","port":9000,"mode":"crossload"},
    {"name":"Second","host":"b.example","port":9001,"extra":true},
    {"name":"Ladder","host":"c","port":7777,"mode":"crossload"},
    {"name":"Two","host":"d","port":9002,"mode":"2v2"},
    {"name":"Odd mode","host":"e","port":9003,"mode":7},
    {"name":"Zero","host":"x","port":0},
    {"name":"Big","host":"x","port":65536},
    {"name":"Negative","host":"x","port":-1},
    {"name":"Fraction","host":"x","port":9000.5},
    {"name":"Text port","host":"x","port":"9000"},
    {"name":"","host":"x","port":9000},
    {"name":"Dash","host":"-x","port":9000},
    {"host":"x","port":9000},
    "not an object"
  ])");
  // Four of fourteen stay. An unknown key or a mode that is not text does no harm, while a bad
  // port, an empty or missing name, or a host starting with a dash drops the entry.
  ASSERT_EQ(list.entries.size(), 4u);
  EXPECT_EQ(list.entries[0], (servers::ServerEntry{"Second", "b.example", 9001, std::nullopt}));
  // The port decides the pyramid on the ladder ports; the stored mode stays as written.
  EXPECT_EQ(list.entries[1], (servers::ServerEntry{"Ladder", "c", 7777, Pyramid::Crossload}));
  EXPECT_EQ(list.entries[2], (servers::ServerEntry{"Two", "d", 9002, Pyramid::TwoVsTwo}));
  EXPECT_EQ(list.entries[3], (servers::ServerEntry{"Odd mode", "e", 9003, std::nullopt}));
  EXPECT_EQ(list.selected, 0u);
}

TEST_F(ServerListFile, LoadsBesideTheExecutable) {
  // The test executable has no servers.json beside it.
  EXPECT_TRUE(is_fallback(servers::load_server_list()));
}

}  // namespace
