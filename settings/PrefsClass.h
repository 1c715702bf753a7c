#pragma once
// The preference store: one JSON object kept in <ApplicationData>/<app>/<app>.pref.
// The object is loaded whole and written back whole, so members the program does
// not know survive a load and a save. Values are JSON values (ordered_json keeps the
// file's member order).
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A read of a key the store does not hold.
class PreferenceNotFoundException : public std::runtime_error {
  public:
    explicit PreferenceNotFoundException(const std::string& key);
    const std::string& Key() const { return key_; }
    std::string Message() const { return what(); }

  private:
    std::string key_;
};

// An array reader given a stored value that is neither an array nor an object.
class PreferenceTypeException : public std::runtime_error {
  public:
    explicit PreferenceTypeException(const std::string& key);
    const std::string& Key() const { return key_; }

  private:
    std::string key_;
};

namespace Preferences {

class PrefsClass {
  public:
    using Value = nlohmann::ordered_json;

    // An empty object; no file is touched.
    explicit PrefsClass(std::string appName);

    // The member key. Raises PreferenceNotFoundException when there is none.
    Value Get(const std::string& key) const;

    // Creates the folder when missing, locates the file, removes what killed writes of
    // it left behind, and reads it. True when a file was read and holds a JSON object
    // (blank text counts as an empty one); false when there is no file or its text is
    // not such an object, in which case the values held so far stay. A file that exists
    // but cannot be read, or is not a regular file, raises platform::IOException.
    bool Load();

    // Property-style access: reading forwards to Get, assigning to Set.
    class Lookup {
      public:
        operator Value() const { return store_.Get(key_); }
        Lookup& operator=(const Value& value) {
            store_.Set(key_, value);
            return *this;
        }

      private:
        friend class PrefsClass;
        Lookup(PrefsClass& store, std::string key) : store_(store), key_(std::move(key)) {}
        PrefsClass& store_;
        std::string key_;
    };
    Lookup operator[](const std::string& key) { return Lookup(*this, key); }

    // Replaces the located file with the object in expanded form. False when no file
    // was located yet (neither Load nor Remove ran) or the write failed; the old file
    // then stays as it was.
    bool Save();
    // Save for a caller that tells the user why: false when no file was located yet,
    // and a failed write raises platform::IOException naming the file and the reason.
    bool Write();

    // Sets or replaces the member key in memory.
    void Set(const std::string& key, const Value& value);

    // Deletes the file when it exists; the values in memory stay.
    void Remove();

    bool Has(const std::string& key) const;

    // A stored array (or object) read through its compact text: the brackets and the
    // quotes next to them stripped, split at every comma. No JSON unescaping: an
    // element holding a comma splits in two. An empty stored array reads as empty.
    // Raise PreferenceNotFoundException for a missing key and PreferenceTypeException
    // for a scalar.
    std::vector<int64_t> GetArrayInteger(const std::string& key) const;
    std::vector<std::string> GetArrayString(const std::string& key) const;
    std::vector<Value> GetArrayVariant(const std::string& key) const;
    // A stored flat object read as name -> value texts.
    std::map<std::string, std::string> GetDictionary(const std::string& key) const;

    // The whole preference object. Anything but an object (the "no object" state)
    // makes Get give -1, Has false, Set nothing and the readers empty results.
    Value mPrefs;

    // The folder the file is in.
    std::filesystem::path Folder() const;

    // Files nested deeper than this count as invalid: the writer and copies recurse.
    static constexpr int kMaxNesting = 256;

  private:
    std::vector<std::string> ArrayParts(const std::string& key) const;
    std::filesystem::path File() const;

    std::optional<std::filesystem::path> mPrefsFile;
    std::string mAppName;
};

}  // namespace Preferences
