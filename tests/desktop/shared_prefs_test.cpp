#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "android/java_exception.hpp"
#include "desktop/host/preference_store.hpp"
#include "desktop/host/shared_prefs_file.hpp"
#include "../support/temp_dir.hpp"
#include "vorn/scene_file/json_text.hpp"

namespace desktop {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(VANTREL_SOURCE_DIR) / "tests/desktop/fixtures/shared_prefs";

std::string Text(const std::filesystem::path& file) { return vorn::ReadTextFile(file).value_or("<missing>"); }

void Write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST(SharedPrefsFile, AndroidFileReadsAndWritesBackByteForByte) {
  const std::string original = Text(kFixtures / "pico_presentation.xml");
  const SharedPrefsRead read = ParseSharedPrefs(original);
  ASSERT_FALSE(read.problem) << *read.problem;
  const PreferenceMap& v = read.values;
  EXPECT_EQ(v.at("breathing"), PreferenceValue(false));
  EXPECT_EQ(v.at("voice_prompts"), PreferenceValue(true));
  EXPECT_EQ(v.at("inhale_ticks"), PreferenceValue(std::int32_t{8}));
  EXPECT_EQ(v.at("hold_in_ticks"), PreferenceValue(std::int32_t{-3}));
  EXPECT_EQ(v.at("last_session_ms"), PreferenceValue(std::int64_t{1797543817120}));
  EXPECT_EQ(v.at("gain"), PreferenceValue(1e10f));
  EXPECT_EQ(v.at("graph_type"), PreferenceValue(std::string("research")));
  EXPECT_EQ(v.at("markup"), PreferenceValue(std::string("a <b> & \"c\" it's\nnext \ttab ünïcode")));
  EXPECT_EQ(v.at("spaces"), PreferenceValue(std::string("   ")));
  EXPECT_EQ(v.at("nothing"), PreferenceValue(PreferenceNull{}));
  EXPECT_EQ(v.at("recent"), PreferenceValue(PreferenceSet{"one", "two & three"}));
  EXPECT_EQ(FormatSharedPrefs(v), original);
}

TEST(SharedPrefsFile, EmptyMapIsWrittenAsAndroidDoes) {
  EXPECT_EQ(FormatSharedPrefs({}), "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map />\n");
}

TEST(SharedPrefsFile, FloatsAreWrittenAsJavaDoes) {
  const std::pair<float, const char*> cases[] = {
      {1.5f, "1.5"},         {1.0f, "1.0"},        {100.0f, "100.0"},     {0.25f, "0.25"},   {0.001f, "0.001"},
      {1e-4f, "1.0E-4"},     {1e10f, "1.0E10"},    {1234567.0f, "1234567.0"}, {1.0e7f, "1.0E7"},
      {-2.5e-5f, "-2.5E-5"}, {0.1f, "0.1"},        {0.0f, "0.0"},         {-0.0f, "-0.0"},
      {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"}, {std::nanf(""), "NaN"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(JavaFloatToString(value), text);
    const SharedPrefsRead read = ParseSharedPrefs(FormatSharedPrefs({{"f", value}}));
    ASSERT_FALSE(read.problem);
    const float back = std::get<float>(read.values.at("f"));
    EXPECT_TRUE(back == value || (std::isnan(back) && std::isnan(value)));
  }
}

class PreferenceStoreTest : public ::testing::Test {
 protected:
  std::shared_ptr<PreferenceStore> Store(const std::string& name) {
    return std::make_shared<PreferenceStore>(dir / (name + ".xml"), [this](const std::string& p) { reports.push_back(p); });
  }
  TempDir dir;
  std::vector<std::string> reports;
};

TEST_F(PreferenceStoreTest, ReadsTypedValuesWithAndroidsDefaultsAndCasts) {
  std::filesystem::copy_file(kFixtures / "pico_presentation.xml", dir / "pico_presentation.xml");
  auto store = Store("pico_presentation");
  store->Refresh();
  std::vector<PreferenceMisread> misreads;
  auto prefs = MakeSharedPreferences(store, [&](const PreferenceMisread& m) { misreads.push_back(m); });
  EXPECT_FALSE(prefs->getBoolean("breathing", true));
  EXPECT_TRUE(prefs->getBoolean("missing", true));
  EXPECT_EQ(prefs->getInt("inhale_ticks", 0), 8);
  EXPECT_EQ(prefs->getLong("last_session_ms", 0), 1797543817120);
  EXPECT_EQ(prefs->getString("graph_type", "basic"), "research");
  EXPECT_EQ(prefs->getString("missing", "basic"), "basic");
  EXPECT_EQ(prefs->getString("missing", std::nullopt), std::nullopt);
  EXPECT_EQ(prefs->getString("nothing", "d"), "d");  // a stored null reads as the default
  EXPECT_TRUE(prefs->contains("nothing"));
  EXPECT_TRUE(misreads.empty());
  // A read of another type is Android's ClassCastException through the bridge, saying where.
  try {
    prefs->getInt("graph_type", 0);
    FAIL();
  } catch (const android::AndroidJavaException& e) {
    EXPECT_EQ(e.what(), "java.lang.ClassCastException: java.lang.String cannot be cast to java.lang.Integer (" +
                            (dir / "pico_presentation.xml").string() +
                            ": \"graph_type\" is stored as string and read with getInt)");
  }
  EXPECT_THROW(prefs->getLong("inhale_ticks", 0), android::AndroidJavaException);
  EXPECT_THROW(prefs->getString("recent", ""), android::AndroidJavaException);
  EXPECT_THROW(prefs->getFloat("breathing", 0), android::AndroidJavaException);
  const std::vector<std::vector<std::string>> heard = {
      {"graph_type", "string", "getInt"}, {"inhale_ticks", "int", "getLong"}, {"recent", "set", "getString"},
      {"breathing", "boolean", "getFloat"}};
  ASSERT_EQ(misreads.size(), heard.size());
  for (std::size_t i = 0; i < heard.size(); ++i)
    EXPECT_EQ((std::vector<std::string>{misreads[i].key, misreads[i].stored, misreads[i].getter}), heard[i]);
  EXPECT_TRUE(reports.empty());
}

TEST_F(PreferenceStoreTest, MissingFileReadsEmptyAndCommitCreatesAPrivateAndroidFile) {
  auto store = Store("pico_vr_layout_v1");
  store->Refresh();
  auto prefs = MakeSharedPreferences(store);
  EXPECT_EQ(prefs->getString("HR", ""), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "pico_vr_layout_v1.xml"));
  auto editor = prefs->edit();
  editor->putString("HR", "1|0.25|-1.5|2").putString("Markup", "<&>").putBoolean("On", true);
  EXPECT_EQ(prefs->getString("HR", ""), "");  // nothing changes before the commit
  ASSERT_TRUE(editor->commit());
  EXPECT_EQ(prefs->getString("HR", ""), "1|0.25|-1.5|2");
  EXPECT_EQ(Text(dir / "pico_vr_layout_v1.xml"), "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n"
                                                 "    <string name=\"HR\">1|0.25|-1.5|2</string>\n"
                                                 "    <string name=\"Markup\">&lt;&amp;&gt;</string>\n"
                                                 "    <boolean name=\"On\" value=\"true\" />\n</map>\n");
  struct stat info {};
  ASSERT_EQ(::stat((dir / "pico_vr_layout_v1.xml").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(dir / "pico_vr_layout_v1.xml.tmp"));
  // clear() applies before the puts of the same commit, as on Android.
  prefs->edit()->putInt("Kept", 1).clear().commit();
  EXPECT_EQ(prefs->getInt("Kept", 0), 1);
  EXPECT_FALSE(prefs->contains("HR"));
}

TEST_F(PreferenceStoreTest, CorruptFileIsReportedOnceReadsEmptyAndStaysUntilACommit) {
  std::filesystem::copy_file(kFixtures / "truncated.xml", dir / "pico_vr_layout_v1.xml");
  const std::string corrupt = Text(dir / "pico_vr_layout_v1.xml");
  auto store = Store("pico_vr_layout_v1");
  for (int i = 0; i < 3; ++i) store->Refresh();
  auto prefs = MakeSharedPreferences(store);
  EXPECT_EQ(prefs->getString("_revision", ""), "");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("not well-formed"), std::string::npos) << reports[0];
  EXPECT_EQ(Text(dir / "pico_vr_layout_v1.xml"), corrupt);
  ASSERT_TRUE(prefs->edit()->putString("_revision", "4").commit());
  const SharedPrefsRead reread = ReadSharedPrefsFile(dir / "pico_vr_layout_v1.xml");
  EXPECT_FALSE(reread.problem);
  EXPECT_EQ(reread.values.size(), 1u);
}

TEST_F(PreferenceStoreTest, BackupLeftByAnInterruptedWriteIsRestored) {
  std::filesystem::copy_file(kFixtures / "pico_presentation.xml", dir / "pico_presentation.xml.bak");
  Write(dir / "pico_presentation.xml", "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n    <int na");
  auto store = Store("pico_presentation");
  store->Refresh();
  EXPECT_EQ(MakeSharedPreferences(store)->getInt("inhale_ticks", 0), 8);
  EXPECT_FALSE(std::filesystem::exists(dir / "pico_presentation.xml.bak"));
  EXPECT_TRUE(reports.empty());
}

TEST_F(PreferenceStoreTest, EditByHandDuringARunIsNoticed) {
  auto store = Store("pico_vr_layout_v1");
  store->Refresh();
  auto prefs = MakeSharedPreferences(store);
  ASSERT_TRUE(prefs->edit()->putString("_revision", "1").commit());
  store->Refresh();  // our own write is not a change from outside
  Write(dir / "pico_vr_layout_v1.xml",
        "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n    <string name=\"_revision\">22</string>\n</map>\n");
  // Seen by the preferences object kept from before, at its next read.
  EXPECT_TRUE(prefs->contains("_revision"));
  EXPECT_EQ(prefs->getString("_revision", ""), "22");
  Write(dir / "pico_vr_layout_v1.xml", "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map />\n");
  EXPECT_FALSE(prefs->contains("_revision"));
}

TEST_F(PreferenceStoreTest, FailedWriteIsReportedAndCommitSaysSo) {
  auto store = std::make_shared<PreferenceStore>(dir / "missing-dir" / "p.xml",
                                                 [this](const std::string& p) { reports.push_back(p); });
  store->Refresh();
  auto prefs = MakeSharedPreferences(store);
  EXPECT_FALSE(prefs->edit()->putString("k", "v").commit());
  EXPECT_EQ(prefs->getString("k", ""), "v");  // memory keeps the change, as on Android
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("commit failed"), std::string::npos);
}

}  // namespace
}  // namespace desktop
