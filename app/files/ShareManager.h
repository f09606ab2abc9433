// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/files/CheckStop.h"
#include "app/files/CredentialsAccessor.h"
#include "app/files/FilesSession.h"
#include "app/files/Share.h"
#include "app/files/ShareCheckQueue.h"
#include "app/files/ShareConnectionChecker.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ConcurrentQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileProviderManager.h"
#include "platform/foundation/UserDefaults.h"

namespace brenvold {

/// Told when the checks of a load have finished.
class ShareRefreshListener {
 public:
  virtual ~ShareRefreshListener() = default;
  virtual void sharesRefreshed() = 0;
};

/// Where the shares that the server assigns come from.
class ShareManagerDataSource {
 public:
  using Completion = std::function<void(std::optional<std::vector<std::shared_ptr<Share>>> shares)>;
  /// Stops a fetch: its completion comes with nothing, unless it has come already.
  using Stop = std::function<void()>;

  virtual ~ShareManagerDataSource() = default;
  /// The server's shares, or nothing when the fetch failed; on any thread. Returns what stops the
  /// fetch (empty when there is nothing to stop).
  virtual Stop loadServerShares(Completion completion) = 0;
};

/// Keeps the list of file shares handed to the file-provider extension: the server's shares, or
/// the user's own (at most five) when the server assigns none; stored in the application-group
/// defaults with the passwords in the keychain, each share checked in the background.
///
/// Main thread only: the list and its shares are changed and saved there. Checks run on background
/// queues, a few at a time (`ShareCheckQueue`); their results come back to the main thread before
/// they are recorded. A load checks every share of its list, once; an SMB check costs a request to a
/// check program that takes one check after another (`DefaultSMBConnectionChecker`), not a program of
/// its own. A load's checks that have not started when a newer load drops their shares never start.
/// A check belongs to the user whose session it was started in: that user's end stops it (a WebDAV
/// request under way is cancelled; an SMB check's process is killed, its connection with it), its
/// result is not recorded, and its completion gets no share. The SMB checker rests
/// (`SMBConnectionChecker::rest`) `kCheckProgramsIdleEnd` after the checks last went idle, and at
/// the user's end.
/// Held in a shared_ptr.
class ShareManager : public std::enable_shared_from_this<ShareManager> {
 public:
  using ShareConnectionError = brenvold::ShareConnectionError;
  using SharePtr = std::shared_ptr<Share>;
  using ShareList = std::vector<SharePtr>;
  using DefaultsSupplier = std::function<std::shared_ptr<platform::UserDefaults>()>;
  using CheckCompletion = std::function<void(SharePtr share)>;

  static constexpr std::size_t kMaximumShares = 5;
  /// After the last check of a load, the listeners hear of it this much later.
  static constexpr platform::Seconds kListenerDelay{1.0};
  /// When no check has been under way or waiting for this long, the SMB checker rests: its check
  /// programs, which wait for the next check, end.
  static constexpr platform::Seconds kCheckProgramsIdleEnd{10.0};
  /// Keys of the application-group defaults.
  static constexpr const char* kSharesKey = "Shares";
  static constexpr const char* kChangedKey = "changed";

  struct Listener {
    std::weak_ptr<ShareRefreshListener> instance;
  };

  /// What the manager works with besides its three collaborators.
  struct Environment {
    std::shared_ptr<FilesSession> session;
    /// Where the shares' passwords are kept; required.
    std::shared_ptr<CredentialsAccessor> credentials;
    /// Runs the WebDAV checks (which only start a request); nullptr: the process's background queue.
    platform::DispatchQueue* background = nullptr;
    /// Runs the SMB checks; nullptr: `smbCheckQueue()`.
    platform::DispatchQueue* smbChecks = nullptr;
    /// nullptr: the default manager.
    platform::FileProviderManager* fileProvider = nullptr;
    /// A defaults object of the suite `filesAccessGroup`, or nothing when it cannot be opened;
    /// empty: the application-group suite of the process.
    DefaultsSupplier appGroupDefaultsSupplier;
  };

  /// A list of edits from the share detail screen.
  struct ShareEdits {
    std::optional<std::string> path;
    Share::ShareProtocol shareProtocol = Share::ShareProtocol::webDAV;
    std::optional<std::string> username;
    std::optional<std::string> password;
    bool useSingleSignOn = false;
  };

  /// The process's queue of SMB checks: threads of its own, as an SMB check blocks its thread
  /// while the check program runs (up to the client's timeout on a host that never answers), at
  /// most `ShareCheckQueue::kChecksAtOnce` checks at a time. So no other background work waits for them.
  static platform::ConcurrentQueue& smbCheckQueue();

  ShareManager(std::shared_ptr<ShareManagerDataSource> dataSource,
               std::shared_ptr<SMBConnectionChecker> smbConnectionChecker,
               std::shared_ptr<WebDAVConnectionChecker> webDAVConnectionChecker, Environment environment);

  const ShareList& shares() const { return shares_; }
  /// Replaces the list as it is (the logout clean-up); nothing is saved or checked.
  void setShares(ShareList shares);
  /// True from the first load that brought a non-empty list from the server.
  bool sharesAreManaged() const { return sharesAreManaged_; }

  /// Listeners are held weakly and never removed; one that has gone away is skipped.
  void addListener(const std::shared_ptr<ShareRefreshListener>& listener);

  /// On an enrolled device fetches the server's shares, then `load`; otherwise `load` with nothing.
  /// An answer that arrives after the session ended is dropped. A non-empty list is made ready off
  /// the main thread (merged, its passwords handed to the keychain, its stored form packed), and the
  /// main thread takes it whole: a long list costs the main thread no work per share. When the user's
  /// own shares changed meanwhile, the list is fetched again; what a list that is not taken added to the
  /// keychain is deleted. One fetch at a time: a reload asked while one is under way fetches again
  /// once it ends, and an answer that had not come by that reload is dropped, unread.
  void reloadShares();
  /// The user is logging out (main thread, before the logout request goes out), or the program
  /// leaves: the checks under way stop and the waiting ones never start, so no server hears from
  /// the user any more. Nothing of a stopped check is recorded; its completion gets no share.
  void stopChecks();
  /// The logout clears the user's items (main thread, before it deletes them): the checks stop, and a
  /// list being made ready writes no more items and takes back every item it wrote.
  void itemsCleared();
  /// A non-empty server list replaces the shares (after `merge`); nothing or an empty list gives
  /// the stored user shares. Fills single-sign-on shares, saves, deletes the items of stored
  /// managed passwords that no share refers to any more, checks every share and tells the listeners
  /// `kListenerDelay` after the last of them answered (at once through the main queue when there is
  /// none), unless a newer load came meanwhile.
  void load(std::optional<ShareList> serverShares);
  /// Carries stored user names and password references over to server shares that match stored
  /// ones (by address, or by exact path for a path with the user-name placeholder). A share whose
  /// password the server manages takes the item of the stored managed share with its address and
  /// user name, so that each load writes the server's password into that one item.
  void merge(ShareList& serverShares) const;
  /// Checks one share; `completion` gets it on the main thread once the result is recorded. Once
  /// the share's user has left, nothing more is asked or recorded and `completion` gets none.
  void checkConnection(const SharePtr& share, CheckCompletion completion);
  /// Appends a user's share, saves and checks it; refused (completion never called) with
  /// `kMaximumShares` shares or a managed list.
  void addOrUpdate(const SharePtr& share, CheckCompletion completion);
  /// Deletes the user share at `position` with its own keychain item, and saves. False past the
  /// end or for a managed share.
  bool remove(std::size_t position);
  /// Applies the detail screen's edits to a share, saves and checks it; `completion` gets the share
  /// at once when nothing changed, else as `checkConnection`'s does.
  void applyEdits(const SharePtr& share, const ShareEdits& edits, CheckCompletion completion);

  /// Stores a user's single-sign-on credential (account server URL + "|" + the lower-cased name);
  /// false without name, password or server URL (then `saved` hears nothing), or when the keychain
  /// refuses. Given `saved`, true once the write is taken: `saved` hears whether the keychain took it.
  bool saveSingleSignOnCredentials(const std::optional<std::string>& username,
                                   const std::optional<std::string>& password,
                                   CredentialsAccessor::Saved saved = nullptr);
  /// The single-sign-on credential stored for `username` on the session's server; none without
  /// name or server URL, or when none is stored.
  std::optional<std::string> singleSignOnCredential(const std::optional<std::string>& username) const;
  /// Stores new passwords, writes the list, sets "changed" and signals the extension. Without a
  /// defaults suite nothing is written.
  void save();
  /// The stored list. Entries that do not read as shares are skipped (each logged); when anything
  /// was dropped, the file is first kept beside as "<file>.corrupt" so the next save cannot lose
  /// it unseen.
  ShareList persistedShares() const;
  /// The keychain step of `save()` for one share; `serverUrl` is the session's.
  void storeNewPassword(Share& share, const std::optional<std::string>& serverUrl);
  /// Schedules every living listener's `sharesRefreshed()` `kListenerDelay` from now.
  void notifyListeners();
  /// Records a check's result in the share; saves when it is reachable now or was before.
  void recordCheckResult(const ShareCheckResult& result, const SharePtr& share);
  /// The same for each of `shares`, saved once.
  void recordCheckResult(const ShareCheckResult& result, const ShareList& shares);
  /// The checks under way and waiting their turn.
  std::size_t unfinishedChecks() const { return checks_->unfinishedCount(); }

  CredentialsAccessor& credentials() const { return *environment_.credentials; }
  FilesSession& session() const { return *environment_.session; }

 private:
  /// What a load off the main thread takes from it when it starts.
  struct LoadInputs {
    std::optional<std::string> userName;
    std::optional<std::string> serverUrl;
    UserLifetime::Token token;
    std::shared_ptr<CredentialsAccessor> credentials;
    DefaultsSupplier defaults;
    /// `listEdits_` then.
    std::uint64_t edits = 0;
    /// `itemsCleared_`.
    std::shared_ptr<const std::atomic<bool>> itemsCleared;
  };
  /// A server list made ready off the main thread, for the main thread to take whole.
  struct PreparedLoad {
    ShareList shares;
    /// The list as it is stored; none without a defaults suite (then nothing was written).
    std::optional<platform::UserDefaults::PackedList> stored;
    /// Keychain items of the stored list that the new one no longer refers to: deleted once it is taken.
    std::vector<std::string> droppedItems;
    /// Keychain items the load added: deleted when the list is not taken.
    std::vector<std::string> addedItems;
    /// Items that were there and that the load wrote to: deleted too when the list is not taken
    /// because the user's items were cleared (a write may have come after the clean-up's).
    std::vector<std::string> savedItems;
    std::shared_ptr<const std::atomic<bool>> itemsCleared;
    std::uint64_t edits = 0;
  };

  /// The stored list as a merge reads it: each share that reads as one, its texts lent by the store's
  /// list, which it holds.
  struct StoredList {
    platform::UserDefaults::PackedList list;
    std::vector<Share::StoredForm> shares;
  };
  static void merge(ShareList& serverShares, const std::vector<Share::StoredForm>& stored);
  static StoredList readStored(const std::shared_ptr<platform::UserDefaults>& defaults);
  /// The keychain step of a save; the items it adds are appended to `added`, and those it writes to
  /// that were there to `saved`, when given.
  static void storePassword(CredentialsAccessor& credentials, Share& share, const std::optional<std::string>& serverUrl,
                            std::vector<std::string>* added, std::vector<std::string>* saved = nullptr);
  static std::optional<std::string> singleSignOnCredential(const CredentialsAccessor& credentials,
                                                           const std::optional<std::string>& serverUrl,
                                                           const std::optional<std::string>& username);
  /// The keychain items of the `stored` shares whose password the server managed and that no share
  /// of `list` refers to.
  static std::vector<std::string> droppedManagedItems(const std::vector<Share::StoredForm>& stored,
                                                      const ShareList& list);
  /// On any thread: the server's list made ready; none when the user left meanwhile (then what it
  /// added to the keychain is deleted).
  static std::optional<PreparedLoad> prepare(ShareList serverShares, const LoadInputs& inputs);
  /// Deletes the keychain items the load added (and those it wrote to, once the user's items were
  /// cleared) and lets its shares go, on `queue` (nullptr: here).
  static void abandon(PreparedLoad prepared, const std::shared_ptr<CredentialsAccessor>& credentials,
                      platform::DispatchQueue* queue);
  /// What a load takes from the session and the manager now.
  LoadInputs loadInputs() const;
  struct Fetch;
  /// Sends `fetch`, made with `inputs` once the stored list was read, unless it is no longer wanted.
  void sendFetch(const std::shared_ptr<Fetch>& fetch, const LoadInputs& inputs);
  /// The fetch under way has ended (its list taken, dropped or not made): a reload asked meanwhile
  /// fetches again.
  void loadEnded();
  /// Takes a prepared list, unless its user left or the user's shares changed since it began.
  void adopt(PreparedLoad prepared, const UserLifetime::Token& token);
  /// Takes a prepared list: the shares, their stored form, the dropped items' deletion, the checks.
  void take(PreparedLoad prepared);
  /// The end of a load: the waiting checks of dropped shares go, every share is checked, and the
  /// listeners hear of it.
  void checkLoadedShares();
  /// Sets the changed flag and tells the extension.
  void announceSaved();
  static void deleteItems(CredentialsAccessor& credentials, const std::vector<std::string>& items);
  /// The account of the user's single-sign-on credential on the server, under the lower-cased name.
  static std::string singleSignOnAccount(const std::string& serverUrl, const std::string& username);
  /// Deletes the keychain items of the `stored` shares whose password the server managed and that
  /// no share of the list refers to now.
  void deleteDroppedManagedPasswords(const std::vector<Share::StoredForm>& stored);
  void startCheck(const SharePtr& share, CheckCompletion completion);
  /// A check has answered: with none left, the SMB checker rests `kCheckProgramsIdleEnd` from now
  /// unless another check comes before.
  void restWhenIdle();
  std::shared_ptr<platform::UserDefaults> openDefaults() const;

  std::shared_ptr<SMBConnectionChecker> smbConnectionChecker_;
  std::shared_ptr<WebDAVConnectionChecker> webDAVConnectionChecker_;
  std::shared_ptr<ShareManagerDataSource> dataSource_;
  ShareList shares_;
  bool sharesAreManaged_ = false;
  std::vector<Listener> listeners_;
  Environment environment_;
  /// The stops of the checks under way, each registered with its user's end until it answers.
  struct CheckUnderWay {
    UserLifetime::Registration stopAtUserEnd;
    std::shared_ptr<CheckStop> stop;
  };
  std::map<std::uint64_t, CheckUnderWay> checksUnderWay_;
  std::uint64_t lastCheck_ = 0;
  std::shared_ptr<ShareCheckQueue> checks_ = std::make_shared<ShareCheckQueue>();
  /// Counts the loads: only the newest tells the listeners.
  std::uint64_t loads_ = 0;
  /// Counts the changes of the list that a merge reads (loads, the user's own shares): a list made
  /// ready off the main thread from an older stored one is not taken.
  std::uint64_t listEdits_ = 0;
  /// A fetch of the server's shares, shared with the handler of its answer (on another thread).
  struct Fetch {
    enum State { waiting, answered, superseded };
    std::atomic<State> state = waiting;
  };
  /// The fetch under way, if any, and what stops it: a fetch whose answer a newer reload leaves
  /// unread is stopped where it is, before its answer is received and read.
  std::shared_ptr<Fetch> fetch_;
  ShareManagerDataSource::Stop stopFetch_;
  /// A reload was asked while a fetch was under way: the list is fetched again once that one ends.
  bool fetchAgain_ = false;
  /// Set by the logout's clean-up of the user's items: read by the lists being made ready.
  std::shared_ptr<std::atomic<bool>> itemsCleared_ = std::make_shared<std::atomic<bool>>(false);
  /// Counts the checks asked for and the idle spells: a rest is due only if nothing came since its spell began.
  std::uint64_t checkActivity_ = 0;
  UserLifetime::Registration restAtUserEnd_;
};

}  // namespace brenvold
