#include "desktop/host/preference_store.hpp"

#include <fmt/format.h>

#include "android/java_exception.hpp"

namespace desktop {

PreferenceStore::PreferenceStore(std::filesystem::path file, std::function<void(const std::string&)> report)
    : file_(std::move(file)), report_(std::move(report)) {}

PreferenceStore::Stamp PreferenceStore::CurrentStamp() const {
  std::error_code ec;
  Stamp stamp;
  stamp.exists = std::filesystem::exists(file_, ec);
  if (!stamp.exists) return stamp;
  stamp.time = std::filesystem::last_write_time(file_, ec);
  stamp.size = std::filesystem::file_size(file_, ec);
  return stamp;
}

void PreferenceStore::Load() {
  SharedPrefsRead read = ReadSharedPrefsFile(file_);
  stamp_ = CurrentStamp();
  loaded_ = true;
  values_ = std::move(read.values);
  if (read.problem && read.problem != lastProblem_ && report_) report_(*read.problem);
  lastProblem_ = read.problem;
}

void PreferenceStore::Refresh() {
  if (!loaded_ || CurrentStamp() != stamp_) Load();
}

bool PreferenceStore::Commit(const Edit& edit, std::string* error) {
  if (edit.clear) values_.clear();
  for (const auto& [key, value] : edit.changes) {
    if (value)
      values_.insert_or_assign(key, *value);
    else if (auto it = values_.find(key); it != values_.end())
      values_.erase(it);
  }
  std::string why;
  if (!WriteSharedPrefsFile(file_, values_, &why)) {
    if (report_) report_("commit failed: " + why);
    if (error) *error = why;
    return false;
  }
  stamp_ = CurrentStamp();
  lastProblem_.reset();
  return true;
}

namespace {

// Java's class names, for the ClassCastException a mistyped read raises on Android.
struct JavaTypeName {
  const char* operator()(bool) const { return "java.lang.Boolean"; }
  const char* operator()(std::int32_t) const { return "java.lang.Integer"; }
  const char* operator()(std::int64_t) const { return "java.lang.Long"; }
  const char* operator()(float) const { return "java.lang.Float"; }
  const char* operator()(const std::string&) const { return "java.lang.String"; }
  const char* operator()(const PreferenceSet&) const { return "java.util.HashSet"; }
  const char* operator()(PreferenceNull) const { return "null"; }
};

class Preferences final : public android::SharedPreferences {
 public:
  Preferences(std::shared_ptr<PreferenceStore> store, std::function<void(const PreferenceMisread&)> misread)
      : store_(std::move(store)), misread_(std::move(misread)) {}

  // Every read looks at the file first, so a preferences object kept for a whole session sees
  // edits made by hand as a fresh one would.
  bool contains(const std::string& key) const override {
    store_->Refresh();
    return store_->values().contains(key);
  }
  bool getBoolean(const std::string& key, bool defValue) const override { return Get(key, defValue, "getBoolean"); }
  std::int32_t getInt(const std::string& key, std::int32_t defValue) const override {
    return Get(key, defValue, "getInt");
  }
  std::int64_t getLong(const std::string& key, std::int64_t defValue) const override {
    return Get(key, defValue, "getLong");
  }
  float getFloat(const std::string& key, float defValue) const override { return Get(key, defValue, "getFloat"); }
  std::optional<std::string> getString(const std::string& key,
                                       const std::optional<std::string>& defValue) const override {
    const PreferenceValue* value = Find(key);
    if (!value) return defValue;
    return Cast<std::string>(key, *value, "getString");
  }
  std::unique_ptr<Editor> edit() override;

 private:
  // Null (missing, or a stored <null />) gives the default, as the Java getters do.
  const PreferenceValue* Find(const std::string& key) const {
    store_->Refresh();
    auto it = store_->values().find(key);
    if (it == store_->values().end() || std::holds_alternative<PreferenceNull>(it->second)) return nullptr;
    return &it->second;
  }
  template <class T>
  T Cast(const std::string& key, const PreferenceValue& value, const char* getter) const {
    if (const T* typed = std::get_if<T>(&value)) return *typed;
    const PreferenceMisread misread{key, PreferenceElementName(value), getter};
    if (misread_) misread_(misread);
    throw android::AndroidJavaException(fmt::format(
        "java.lang.ClassCastException: {} cannot be cast to {} ({}: \"{}\" is stored as {} and read with {})",
        std::visit(JavaTypeName{}, value), JavaTypeName{}(T{}), store_->file().string(), key, misread.stored, getter));
  }
  template <class T>
  T Get(const std::string& key, T defValue, const char* getter) const {
    const PreferenceValue* value = Find(key);
    return value ? Cast<T>(key, *value, getter) : defValue;
  }

  std::shared_ptr<PreferenceStore> store_;
  std::function<void(const PreferenceMisread&)> misread_;
};

class PreferencesEditor final : public android::SharedPreferences::Editor {
 public:
  explicit PreferencesEditor(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}

  Editor& putString(const std::string& key, const std::string& value) override { return Put(key, value); }
  Editor& putBoolean(const std::string& key, bool value) override { return Put(key, value); }
  Editor& putInt(const std::string& key, std::int32_t value) override { return Put(key, value); }
  Editor& putLong(const std::string& key, std::int64_t value) override { return Put(key, value); }
  Editor& putFloat(const std::string& key, float value) override { return Put(key, value); }
  Editor& remove(const std::string& key) override {
    edit_.changes.insert_or_assign(key, std::nullopt);
    return *this;
  }
  Editor& clear() override {
    edit_.clear = true;
    return *this;
  }
  bool commit() override {
    const bool written = store_->Commit(edit_);
    edit_ = {};
    return written;
  }

 private:
  Editor& Put(const std::string& key, PreferenceValue value) {
    edit_.changes.insert_or_assign(key, std::move(value));
    return *this;
  }

  std::shared_ptr<PreferenceStore> store_;
  PreferenceStore::Edit edit_;
};

std::unique_ptr<android::SharedPreferences::Editor> Preferences::edit() {
  return std::make_unique<PreferencesEditor>(store_);
}

}  // namespace

std::unique_ptr<android::SharedPreferences> MakeSharedPreferences(std::shared_ptr<PreferenceStore> store,
                                                                  std::function<void(const PreferenceMisread&)> misread) {
  return std::make_unique<Preferences>(std::move(store), std::move(misread));
}

}  // namespace desktop
