// SPDX-License-Identifier: Apache-2.0
#include "app/files/Share.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <type_traits>

#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/OptionalText.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvold {
namespace {

using platform::PropertyList;

// Holds one file share and converts it between the server's record, the stored form and a
// connection URL. Credentials written into a server's address are cut out before the share is
// made, and a new password stays in memory, outside the stored members. Both ways of saving go
// through one walk over the members, and reading back uses the same keys, so a key changed here no
// longer matches what was saved earlier. The URL side fills the user name into the address by
// position and then checks that the parsed host is the one written.
constexpr const char* kPath = "path";
constexpr const char* kShareProtocol = "shareProtocol";
constexpr const char* kUsername = "username";
constexpr const char* kPasswordId = "passwordId";
constexpr const char* kUseSingleSignOn = "useSingleSignOn";
constexpr const char* kReachable = "reachable";
constexpr const char* kShareManaged = "shareManaged";
constexpr const char* kUserManaged = "userManaged";
constexpr const char* kPasswordManaged = "passwordManaged";

bool isEmpty(const std::optional<std::string>& value) { return !value || value->empty(); }

/// Where the parts of a URL text begin and end: the authority runs from after "://" to the first
/// "/", "?" or "#"; the user information is the authority up to its last "@".
struct UrlParts {
  std::size_t authorityBegin = 0;
  std::size_t authorityEnd = 0;
  // Equals `authorityBegin` when the authority has no "@"; callers use that to tell that there is
  // no user information.
  std::size_t hostBegin = 0;
  // This and `fragmentBegin` stay `npos` when the URL has no such part, which compares as past the
  // end of the text.
  std::size_t queryBegin = std::string::npos;
  std::size_t fragmentBegin = std::string::npos;

  explicit UrlParts(std::string_view text) {
    const auto scheme = text.find("://");
    authorityBegin = scheme == std::string_view::npos ? 0 : scheme + 3;
    // With none of the three characters present the search gives `npos`, and the minimum turns
    // that into the text's length.
    authorityEnd = std::min(text.find_first_of("/?#", authorityBegin), text.size());
    const auto at = text.substr(authorityBegin, authorityEnd - authorityBegin).rfind('@');
    hostBegin = at == std::string_view::npos ? authorityBegin : authorityBegin + at + 1;
    fragmentBegin = text.find('#', authorityBegin);
    // Looks only before the fragment, because a "?" after "#" belongs to the fragment and starts
    // no query.
    queryBegin = text.substr(0, fragmentBegin).find('?', authorityBegin);
  }

  /// The user name encoded for the part of the URL at `position`.
  std::string encode(std::size_t position, std::string_view name) const {
    // With neither query nor fragment both limits are `npos`, so the path runs to the end of the
    // text. A position inside the authority is not in the path and gets the query encoding.
    const bool inPath = position >= authorityEnd && position < std::min(queryBegin, fragmentBegin);
    return inPath ? platform::percentEncodePathSegment(name) : platform::percentEncodeQueryValue(name);
  }

  /// The host as written: the authority after the user information, without port and brackets.
  static std::string host(std::string_view text) {
    const UrlParts parts(text);
    std::string_view host = text.substr(parts.hostBegin, parts.authorityEnd - parts.hostBegin);
    // Brackets are handled before the port, because an IPv6 address has colons of its own. In
    // "[fe80::1]:445" the "]" is at 8, so 7 characters from 1 on give "fe80::1"; without a closing
    // bracket the rest of the text is taken.
    if (host.starts_with('[')) {
      host = host.substr(1, host.find(']') == std::string_view::npos ? host.size() : host.find(']') - 1);
    } else if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
      host = host.substr(0, colon);
    }
    std::string lower(host);
    // The parameter is `unsigned char` because `std::tolower` is undefined for negative values,
    // which a plain `char` above 127 may be.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
  }
};

/// A server's address without the user information written into it, and what that held.
struct AddressWithoutCredentials {
  std::string path;
  // Absent when the address has no user information; `password` is also absent when that has no
  // colon.
  std::optional<std::string> user;
  std::optional<std::string> password;

  explicit AddressWithoutCredentials(std::string address) : path(std::move(address)) {
    const UrlParts parts(path);
    if (parts.hostBegin == parts.authorityBegin) return;
    const std::string_view info =
        std::string_view(path).substr(parts.authorityBegin, parts.hostBegin - 1 - parts.authorityBegin);
    // The first colon separates the two, so a password may contain further colons.
    const auto colon = info.find(':');
    // Text that does not decode is kept as written. Without a colon, `substr(0, npos)` takes the
    // whole of `info` as the user name.
    user = platform::percentDecode(info.substr(0, colon)).value_or(std::string(info.substr(0, colon)));
    if (colon != std::string_view::npos) {
      const auto secret = info.substr(colon + 1);
      password = platform::percentDecode(secret).value_or(std::string(secret));
    }
    path.erase(parts.authorityBegin, parts.hostBegin - parts.authorityBegin);
  }
};

}  // namespace

Share::Share(ShareProtocol shareProtocol, std::string path, std::optional<std::string> username)
    : shareProtocol_(shareProtocol), path_(std::move(path)), username_(std::move(username)) {}

std::shared_ptr<Share> Share::fromBrenvoldShare(brenvoldkit::BrenvoldShare server) {
  if (!server.path || !server.protocol) return nullptr;
  // Credentials written into the address are never stored with it: they fill in the user name
  // and the managed password that the server did not send, and the password goes to the keychain.
  AddressWithoutCredentials address(std::move(*server.path));
  // A user name the server sent wins even when it is empty, whereas an empty managed password on
  // the next line counts as not sent and gives way to the address's.
  auto username = server.username ? std::move(server.username) : std::move(address.user);
  auto password = !isEmpty(server.managedPassword) ? std::move(server.managedPassword) : std::move(address.password);
  const bool named = username.has_value();
  auto share = std::make_shared<Share>(*server.protocol, std::move(address.path), std::move(username));
  share->shareManaged_ = true;
  share->useSingleSignOn_ = server.useSingleSignOn;
  // With single sign-on both credentials count as managed and a password found above is dropped,
  // although the user name is still kept in the share.
  if (server.useSingleSignOn) {
    share->userManaged_ = true;
    share->passwordManaged_ = true;
  } else {
    if (!isEmpty(password)) {
      share->setNewPassword(std::move(password));
      share->passwordManaged_ = true;
    }
    // Without a name from the server or the address the user name stays unmanaged, so
    // `updateCredentials` may set it.
    share->userManaged_ = named;
  }
  return share;
}

std::optional<Share::StoredForm> Share::readStored(const platform::UserDefaults::PackedValue& stored) {
  // What the walk fills in, reached through one reference: the walk's function holds it in place, where
  // more references would be held on the heap (once for each share of a long list).
  struct Read {
    StoredForm form;
    std::optional<std::string_view> path;
    std::optional<std::string_view> protocolText;
  } read;
  const bool dictionary =
      stored.forEachMember([&read](std::string_view key, const platform::UserDefaults::PackedValue& value) {
        auto& form = read.form;
        // A flag stored as something other than a boolean reads as false instead of failing the
        // record.
        const auto flag = [&] { return value.boolean().value_or(false); };
        if (key == kPath) {
          read.path = value.string();
        } else if (key == kShareProtocol) {
          read.protocolText = value.string();
        } else if (key == kUsername) {
          form.username = value.string();
        } else if (key == kPasswordId) {
          form.passwordId = value.string();
        } else if (key == kUseSingleSignOn) {
          form.useSingleSignOn = flag();
        } else if (key == kShareManaged) {
          form.shareManaged = flag();
        } else if (key == kUserManaged) {
          form.userManaged = flag();
        } else if (key == kPasswordManaged) {
          form.passwordManaged = flag();
        } else if (key == kReachable) {
          form.reachable = flag();
        }
      });
  // Path and protocol are the two members a record cannot do without; other missing keys leave the
  // form's defaults, and unknown keys are passed over.
  if (!dictionary || !read.path || !read.protocolText) return std::nullopt;
  auto protocol = brenvoldkit::shareProtocolFromString(*read.protocolText);
  if (!protocol) return std::nullopt;
  read.form.shareProtocol = *protocol;
  read.form.path = *read.path;
  return read.form;
}

// The share comes back with the password's identifier but no new password, so `currentPassword`
// then has to ask the credentials accessor.
std::shared_ptr<Share> Share::fromStored(const StoredForm& stored) {
  auto share =
      std::make_shared<Share>(stored.shareProtocol, std::string(stored.path), platform::textOf(stored.username));
  share->passwordId_ = platform::textOf(stored.passwordId);
  share->useSingleSignOn_ = stored.useSingleSignOn;
  share->shareManaged_ = stored.shareManaged;
  share->userManaged_ = stored.userManaged;
  share->passwordManaged_ = stored.passwordManaged;
  share->reachable_ = stored.reachable;
  return share;
}

std::shared_ptr<Share> Share::fromStored(const platform::UserDefaults::PackedValue& stored) {
  const auto form = readStored(stored);
  return form ? fromStored(*form) : nullptr;
}

// Calls `put` with a key and either a `bool` or text, and leaves out an absent user name or
// password identifier. A new member must go in at its sorted place: uppercase sorts before
// lowercase, which is why "useSingleSignOn" precedes "userManaged" and "userManaged" precedes
// "username".
template <class Put>
void Share::forEachStoredMember(const Put& put) const {
  // In the keys' order: what a dictionary of them holds, and what the store packs as it comes.
  if (passwordId_) put(kPasswordId, std::string_view(*passwordId_));
  put(kPasswordManaged, passwordManaged_);
  put(kPath, std::string_view(path_));
  put(kReachable, reachable_);
  put(kShareManaged, shareManaged_);
  put(kShareProtocol, platform::rawValue(shareProtocol_));
  put(kUseSingleSignOn, useSingleSignOn_);
  put(kUserManaged, userManaged_);
  if (username_) put(kUsername, std::string_view(*username_));
}

Share::Dictionary Share::dictionaryRepresentation() const {
  // Each put at the end without a search (a long list saves every share).
  Dictionary dictionary;
  forEachStoredMember([&](const char* key, const auto& value) {
    // Chosen at compile time, because the lambda is instantiated once for flags and once for text
    // and each branch must compile only for its own type.
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>) {
      dictionary.emplace_hint(dictionary.end(), key, PropertyList(value));
    } else {
      dictionary.emplace_hint(dictionary.end(), key, PropertyList(std::string(value)));
    }
  });
  return dictionary;
}

// Packs the same members in the same order as `dictionaryRepresentation`, without building a
// dictionary in between.
void Share::writeStored(platform::UserDefaults::PackedDictionary& stored) const {
  forEachStoredMember([&](const char* key, const auto& value) {
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>) {
      stored.setBool(key, value);
    } else {
      stored.setString(key, value);
    }
  });
}

std::string Share::connectionUrlString() const {
  return connectionUrlString(shareProtocol_, path_, platform::viewOf(username_));
}

std::string Share::connectionUrlString(ShareProtocol shareProtocol, std::string_view path,
                                       const std::optional<std::string_view>& username) {
  // The prefix is added before the parts are measured, so that the positions below refer to the
  // text being searched.
  std::string prefixed = brenvoldkit::addProtocolPrefixIfMissing(shareProtocol, path);
  if (!username || prefixed.find(kUserNamePlaceholder) == std::string::npos) return prefixed;
  const UrlParts parts(prefixed);
  std::string out;
  // `prefixed` stays unchanged while `out` grows, so the positions in `parts` hold for each
  // placeholder, however long the inserted names are.
  std::size_t from = 0;
  for (auto at = prefixed.find(kUserNamePlaceholder); at != std::string::npos;
       at = prefixed.find(kUserNamePlaceholder, from)) {
    out.append(prefixed, from, at - from);
    out += parts.encode(at, *username);
    // The search resumes behind the placeholder in the source text, so a user name that itself
    // contains the placeholder is not expanded again.
    from = at + kUserNamePlaceholder.size();
  }
  out.append(prefixed, from, std::string::npos);
  return out;
}

std::optional<platform::URL> Share::connectionUrl() const {
  const std::string text = connectionUrlString();
  auto url = platform::URL::fromString(text);
  if (!url) return std::nullopt;
  std::string parsedHost = url->host().value_or("");
  std::transform(parsedHost.begin(), parsedHost.end(), parsedHost.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // Refuses a URL whose parser found another host than the one written in the text, so a
  // connection does not go to a host the address does not show. Both sides are lowercased first:
  // "NAS" and "nas" count as the same host.
  if (parsedHost != UrlParts::host(text)) return std::nullopt;
  return url;
}

std::optional<std::string> Share::newPassword() const {
  return newPassword_ ? std::optional<std::string>(*newPassword_) : std::nullopt;
}

void Share::setNewPassword(std::optional<std::string> value) {
  // An empty string still counts as a new password; only an absent value clears it.
  newPassword_ = value ? std::make_shared<const std::string>(std::move(*value)) : nullptr;
}

// A new password takes precedence over the keychain's, which is asked only when the share has an
// identifier for it.
std::optional<std::string> Share::currentPassword(const CredentialsAccessor& credentials) const {
  if (newPassword_) return *newPassword_;
  if (!passwordId_) return std::nullopt;
  return credentials.retrievePasswordForAccount(*passwordId_, std::string(kFilesKeychainService),
                                                std::string(filesAccessGroup));
}

// Takes a user name and a password together or clears both; with only one of them filled in it
// changes nothing and returns false. Managed values are left alone, and the result tells whether
// anything changed.
bool Share::updateCredentials(const std::optional<std::string>& username, const std::optional<std::string>& password,
                              const CredentialsAccessor& credentials) {
  if (isEmpty(username) && isEmpty(password)) {
    bool changed = false;
    if (!userManaged_ && username_) {
      username_.reset();
      changed = true;
    }
    // `updatePassword` stands first because `||` skips its right side: the other way round, a
    // changed user name would keep the password from being updated.
    return updatePassword(std::nullopt, credentials) || changed;
  }
  if (!isEmpty(username) && !isEmpty(password)) {
    bool changed = false;
    if (!userManaged_ && username_ != username) {
      username_ = username;
      changed = true;
    }
    return updatePassword(password, credentials) || changed;
  }
  return false;
}

bool Share::updatePassword(const std::optional<std::string>& password, const CredentialsAccessor& credentials) {
  if (passwordManaged_) return false;
  const auto current = currentPassword(credentials);
  if (!current) {
    if (!password) return false;
    setNewPassword(password);
    return true;
  }
  // Typing in the password already in force, such as the keychain's own, is no change and sets no
  // new password. An absent `password` differs from a present one here.
  if (password == current) return false;
  setNewPassword(password);
  return true;
}

}  // namespace brenvold
