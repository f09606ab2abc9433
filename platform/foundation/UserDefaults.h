// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/PackedElements.h"
#include "platform/foundation/PropertyList.h"

namespace platform {

/// Why a defaults store is not as it should be.
struct UserDefaultsError {
  enum class Kind {
    corruptFile,  ///< the file did not read as a defaults file; it was moved aside (`movedTo`)
    readFailed,   ///< the file could not be read or moved aside; nothing is written over it
    writeFailed,  ///< the last change could not be saved; it is kept in memory
  };
  Kind kind;
  std::string message;
  std::optional<std::filesystem::path> movedTo;
  /// The store's file.
  std::filesystem::path file;
};

/// Typed settings in a key → property-list store, persisted as one JSON file per store (written
/// atomically, owner-only), with a registration domain of fallbacks that is never persisted. Each
/// value is written tagged with its type, except a list of texts, flags, integers, lists and
/// dictionaries alone, which is written as its JSON: a long list of records costs what they hold.
/// A change is saved at once, except in a task of a run loop: the changes of that loop's pass are
/// saved together when the pass ends (`synchronize` in that pass leaves them to that save), by a
/// background writer from a snapshot of the store, so that the loop does not wait for the file.
/// Saves land in the order they were made; one that a newer save follows before it starts is left
/// to that one. Text that is not UTF-8 (in
/// values or keys) is saved with U+FFFD in place of each invalid sequence (see `dumpJson`); it is
/// read back so after a reload. Thread-safe.
class UserDefaults {
 public:
  using Dictionary = PropertyList::Dictionary;

  /// A store kept in memory only (for tests).
  UserDefaults();
  /// A store persisted in `file`. A missing file is an empty store. A corrupt one is logged, moved
  /// aside as "<file>.corrupt-<UTC timestamp>" and reported by `error()`; the store starts empty.
  /// The file and its folder are reached from `base` (by default the file's folder) as `SafeDir`
  /// says: no link below it is followed, and a link, a FIFO or a file of another name in the
  /// file's place is neither read nor written through (the store then keeps its changes in memory).
  /// The saves run on `writer` (serial; it must outlive the store and run what is queued while the
  /// store waits for it), by default a queue of the store's own.
  explicit UserDefaults(std::filesystem::path file, const std::optional<std::filesystem::path>& base = std::nullopt,
                        DispatchQueue* writer = nullptr);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  /// The application's store, "<root>/standard.json".
  static std::shared_ptr<UserDefaults> standard();
  /// The store of an application group, "<root>/<name>.json"; every call with one name gives the
  /// same object. No store for a name that is not a plain file name.
  static std::shared_ptr<UserDefaults> suite(std::string_view name);
  /// "$XDG_DATA_HOME/brenvold/defaults" (an absolute XDG_DATA_HOME only), else
  /// "$HOME/.local/share/brenvold/defaults", unless a root was set.
  static std::filesystem::path rootDirectory();
  /// Uses `root` (nullopt: the default) and forgets the stores made so far.
  static void setRoot(std::optional<std::filesystem::path> root);
  static void setRootForTesting(std::optional<std::filesystem::path> root) { setRoot(std::move(root)); }

  /// The stored value, else the registered one.
  std::optional<PropertyList> objectForKey(std::string_view key) const;
  /// A flag; a number is true when not zero; a text when it is "YES", "true" (any case) or a
  /// non-zero integer. Otherwise false.
  bool boolForKey(std::string_view key) const;
  /// An integer; a flag gives 1 or 0, a floating-point number its truncated value, a text its
  /// leading integer. Otherwise 0.
  std::int64_t integerForKey(std::string_view key) const;
  /// A number; a flag gives 1 or 0, a text its leading number. Otherwise 0.
  double doubleForKey(std::string_view key) const;
  /// A text; a number gives its decimal text (a flag "1" or "0"). Otherwise no value.
  std::optional<std::string> stringForKey(std::string_view key) const;
  std::optional<PropertyList::Data> dataForKey(std::string_view key) const;
  std::optional<PropertyList::Array> arrayForKey(std::string_view key) const;
  std::optional<Dictionary> dictionaryForKey(std::string_view key) const;
  /// Registered values overlaid by the stored ones.
  Dictionary dictionaryRepresentation() const;

  /// How `forEachElement` found its key.
  enum class ListReading { missing, notAList, read };
  /// Hands `each` the elements of the list under `key` (stored, else registered) one at a time, so
  /// that a long list is read without a copy of it all. `each` must not use this store.
  ListReading forEachElement(std::string_view key, const std::function<void(const PropertyList&)>& each) const;

  /// A value of a list's element as the store keeps it (packed), read where it lies: a long list of
  /// records is read through it without a value made of each element. It lives as long as the call it
  /// is handed to.
  class PackedValue {
   public:
    /// The text it is; none when it is of another kind.
    std::optional<std::string_view> string() const;
    /// The flag it is; none when it is of another kind.
    std::optional<bool> boolean() const;
    /// Hands `each` the members of the dictionary it is, in their keys' order; false when it is not a
    /// dictionary.
    bool forEachMember(const std::function<void(std::string_view key, const PackedValue& value)>& each) const;

   private:
    friend class UserDefaults;
    explicit PackedValue(std::string_view bytes) : bytes_(bytes) {}
    std::string_view bytes_;  ///< begins with the value
  };
  /// `forEachElement`, each element handed as the store keeps it.
  ListReading forEachPackedElement(std::string_view key, const std::function<void(const PackedValue&)>& each) const;

  void setObject(PropertyList value, std::string_view key);
  /// Sets a list of `count` elements that `element` makes one at a time (it must not use this
  /// store). The store keeps each element packed in a few bytes and writes its text from them, so a
  /// long list (the share list) has neither a second copy of its values nor of its text here.
  void setArray(std::size_t count, const std::function<PropertyList(std::size_t)>& element, std::string_view key);
  /// A list's elements packed as a store keeps them: made on any thread by `packArray` and taken whole
  /// by `setArray`, so that a long list is packed away from the thread that sets it.
  class PackedList {
   public:
    std::size_t size() const { return elements_ ? elements_->size() : 0; }
    /// The element at `i` (< size()); it lives as long as this list.
    PackedValue operator[](std::size_t i) const { return PackedValue((*elements_)[i]); }
    /// The same elements packed alike.
    friend bool operator==(const PackedList& a, const PackedList& b) {
      if (a.size() == 0 || b.size() == 0) return a.size() == b.size();
      return *a.elements_ == *b.elements_;
    }

   private:
    friend class UserDefaults;
    std::shared_ptr<PackedElements> elements_;
  };
  /// The `count` elements that `element` makes, packed. Uses no store.
  static PackedList packArray(std::size_t count, const std::function<PropertyList(std::size_t)>& element);
  /// A dictionary written into its packed form a member at a time, without a value made of it. Keys
  /// given in their order, each once (as a dictionary holds them), cost nothing more; others are
  /// sorted, the last of a key kept.
  class PackedDictionary {
   public:
    void setString(std::string_view key, std::string_view value);
    void setBool(std::string_view key, bool value);

   private:
    friend class UserDefaults;
    PackedDictionary() = default;
    void key(std::string_view key);
    /// Packs the dictionary that `element(i, *this)` writes after what `out` holds.
    void pack(std::size_t i, const std::function<void(std::size_t, PackedDictionary&)>& element, std::string& out);
    std::string* out_ = nullptr;  ///< where the members go while one is packed
    /// Where the last key given was written in `*out_`, and its length.
    std::size_t previousAt_ = 0;
    std::size_t previousSize_ = 0;
    std::size_t count_ = 0;
    bool inOrder_ = true;
  };
  /// `packArray` of `count` dictionaries, each written by `element`. Uses no store.
  static PackedList packDictionaries(std::size_t count,
                                     const std::function<void(std::size_t, PackedDictionary&)>& element);
  /// `setArray` of `count` dictionaries, each written by `element` (it must not use this store).
  void setDictionaries(std::size_t count, const std::function<void(std::size_t, PackedDictionary&)>& element,
                       std::string_view key);
  /// Sets the list under `key` to `list` as it is: nothing is packed here, and a list equal to the one
  /// held is not written again.
  void setArray(PackedList list, std::string_view key);
  /// The list under `key` (stored, else registered) into `list`, lent as the store keeps it: without a
  /// copy, and as it is now for as long as `list` holds it, whatever the store does meanwhile.
  ListReading packedList(std::string_view key, PackedList& list) const;
  void setBool(bool value, std::string_view key) { setObject(PropertyList(value), key); }
  void setInteger(std::int64_t value, std::string_view key) { setObject(PropertyList(value), key); }
  void setDouble(double value, std::string_view key) { setObject(PropertyList(value), key); }
  void removeObjectForKey(std::string_view key);
  /// Adds fallbacks for keys that hold no value; later registrations replace earlier ones.
  void registerDefaults(const Dictionary& defaults);
  /// Saves what is not saved yet and waits until it and the saves before it are on disk; when a save
  /// is queued for the end of a run loop pass, leaves it to that one (one write per pass) and returns
  /// at once. False when the store cannot be saved.
  bool synchronize();

  /// Waits until every store's saves handed to its writer have ended: what a process that ends
  /// without tearing its objects down calls before it ends.
  static void waitForAllSaves();
  /// Saves every store of the process that holds what is not saved yet (a save queued for a pass
  /// that will not end, one owed since a save failed) and waits for all saves: what every end of a
  /// process does. The problems of the stores still not saved: what is lost (and no longer owed).
  static std::vector<UserDefaultsError> saveAllBeforeTheEnd();
  /// What the stores of the process could not keep, in the order it happened, from the `from`th on:
  /// a corrupt file moved aside, a file that cannot be read, a save that failed (once, until a save
  /// of that store lands again). For a screen that tells each once.
  static std::vector<UserDefaultsError> problemsFrom(std::size_t from);
  static std::size_t problemCount();
  /// Removes the temporaries that saves cut short (a killed process) left in the stores' folder
  /// `root`, reached from `base` as a store reaches it. Each store's load does it for its own file.
  static void removeUnfinishedSaves(const std::filesystem::path& root, const std::filesystem::path& base);
  /// How long after a failed save the store tries again, when nothing changes meanwhile.
  static constexpr double kRetryAfterSeconds = 10;

  /// The last problem with the file, if any.
  std::optional<UserDefaultsError> error() const;
  const std::optional<std::filesystem::path>& file() const { return file_; }

 private:
  using List = PackedElements;
  /// What a save writes: the values as they were when it was made.
  struct Snapshot {
    Dictionary values;
    std::map<std::string, std::shared_ptr<const List>, std::less<>> lists;
  };

  void load();
  /// `forEachPackedElement` of a list the store does not hold packed (set as a value, or registered);
  /// under the lock.
  ListReading forEachUnheldElementLocked(std::string_view key,
                                         const std::function<void(const PackedValue&)>& each) const;
  /// Sets the list under `key` to the `count` elements that `packOne(i, out)` packs into `out`.
  void setPacked(std::size_t count, const std::function<void(std::size_t, std::string&)>& packOne,
                 std::string_view key);
  /// The `count` elements that `packOne(i, out)` packs after what `out` holds.
  static PackedList packList(std::size_t count, const std::function<void(std::size_t, std::string&)>& packOne);
  /// Hands what the store holds to the writer; with `wait`, returns once it is on disk (or failed).
  void saveLocked(bool wait);
  /// The end of the pass that made changes: their save, without a wait.
  void saveAtEndOfPass();
  /// On the writer: writes `snapshot` unless a newer save is queued behind it.
  void write(Snapshot snapshot, std::uint64_t save);
  /// Waits (releasing the lock) until the writer has finished every save handed to it.
  void waitForWritesLocked();
  /// Saves now, or once the run loop pass that made the change ends.
  void changedLocked();
  /// After a failed save: the main loop (when there is one) tries again a while later.
  void retryLaterLocked();

  /// What a save queued for the end of a pass reaches: the store while it lives.
  struct PendingSave {
    std::mutex mutex;
    UserDefaults* store = nullptr;
  };

  const std::optional<std::filesystem::path> file_;
  const std::filesystem::path base_;
  mutable std::mutex mutex_;
  /// Lists kept with each element packed (those read from the file, and `setArray`'s). A list that
  /// a save under way reads is shared with it, and copied before it is changed.
  using Lists = std::map<std::string, std::shared_ptr<List>, std::less<>>;

  Dictionary values_;
  Lists lists_;
  Dictionary registered_;
  std::optional<UserDefaultsError> error_;
  bool dirty_ = false;
  bool writable_ = true;
  bool saveQueued_ = false;
  bool retryPosted_ = false;
  /// Made with a store of a file, before any save.
  std::shared_ptr<PendingSave> pendingSave_;
  /// Saves handed to the writer, and the last it finished (their numbers, counted from 1).
  std::uint64_t savesQueued_ = 0;
  std::uint64_t savesFinished_ = 0;
  std::condition_variable_any saved_;
  DispatchQueue* writer_ = nullptr;
  /// The writer made on the first save when none was given; it goes first (its thread is joined).
  std::unique_ptr<DispatchQueue> ownWriter_;
};

}  // namespace platform
