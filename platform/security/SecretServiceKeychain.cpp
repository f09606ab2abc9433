// SPDX-License-Identifier: Apache-2.0
#include "platform/security/SecretServiceKeychain.h"

#include <libsecret/secret.h>

#include <atomic>

namespace platform::security {
namespace {

/// Changes (adds, updates, removals) this process made to the keychain, counted once each is done.
std::atomic<std::uint64_t> gChanges{0};

constexpr const char* kSecretServiceName = "org.freedesktop.secrets";
const std::string kWhere = "the D-Bus session bus";

const SecretSchema kGenericPasswordSchema = {
    "org.brenvold.Keychain.GenericPassword",
    SECRET_SCHEMA_NONE,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {"accessGroup", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

struct GErrorHolder {
  GError* error = nullptr;
  ~GErrorHolder() {
    if (error) g_error_free(error);
  }
  GError** out() { return &error; }
};

struct Attributes {
  GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  ~Attributes() { g_hash_table_unref(table); }
  void set(const char* name, const std::string& value) {
    g_hash_table_insert(table, g_strdup(name), g_strdup(value.c_str()));
  }
};

void fill(Attributes& attributes, const KeychainQuery& query) {
  attributes.set("service", query.service);
  if (query.account) attributes.set("account", *query.account);
  if (query.accessGroup) attributes.set("accessGroup", *query.accessGroup);
}

std::optional<std::string> attribute(GHashTable* table, const char* name) {
  auto* value = static_cast<const char*>(g_hash_table_lookup(table, name));
  if (!value) return std::nullopt;
  return std::string(value);
}

/// Turns a libsecret error into a status and a message that says what is missing.
KeychainResult failure(const GError* error) {
  std::string detail = error ? error->message : "unknown error";
  if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
    return {kKeychainInteractionNotAllowed,
            "Keychain locked: the Secret Service collection is locked and cannot be unlocked without a prompt (" +
                detail + ")"};
  }
  if (error && (error->domain == G_IO_ERROR || error->domain == G_DBUS_ERROR)) {
    return {kKeychainNotAvailable, "Keychain unavailable: no Secret Service (" + std::string(kSecretServiceName) +
                                    ") reachable on " + kWhere + " (" + detail + ")"};
  }
  return {kKeychainIOError, "Keychain error from the Secret Service on " + kWhere + ": " + detail};
}

}  // namespace

struct SecretServiceKeychain::Connection {
  SecretService* service = nullptr;
  ~Connection() {
    if (service) g_object_unref(service);
  }
};

SecretServiceKeychain::SecretServiceKeychain() = default;

SecretServiceKeychain::~SecretServiceKeychain() = default;

KeychainResult SecretServiceKeychain::connect(Connection*& connection) {
  if (connection_) {
    connection = connection_.get();
    return KeychainResult::success();
  }
  auto made = std::make_unique<Connection>();
  GErrorHolder error;
  made->service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out());
  if (!made->service) {
    if (!error.error) {
      return {kKeychainNotAvailable, "Keychain unavailable: no Secret Service (" + std::string(kSecretServiceName) +
                                      ") reachable on " + kWhere};
    }
    return failure(error.error);
  }
  connection_ = std::move(made);
  connection = connection_.get();
  return KeychainResult::success();
}

namespace {

struct ItemList {
  GList* items = nullptr;
  ~ItemList() { g_list_free_full(items, g_object_unref); }
};

KeychainResult search(SecretService* service, const KeychainQuery& query, bool all, bool withSecrets,
                      ItemList& found) {
  Attributes attributes;
  fill(attributes, query);
  int flags = SECRET_SEARCH_UNLOCK;
  if (all) flags |= SECRET_SEARCH_ALL;
  if (withSecrets) flags |= SECRET_SEARCH_LOAD_SECRETS;
  GErrorHolder error;
  found.items = secret_service_search_sync(service, &kGenericPasswordSchema, attributes.table,
                                           static_cast<SecretSearchFlags>(flags), nullptr, error.out());
  if (error.error) return failure(error.error);
  if (!found.items) return KeychainResult::itemNotFound();
  return KeychainResult::success();
}

KeychainItem itemFrom(SecretItem* secretItem, bool withSecret) {
  KeychainItem item;
  GHashTable* table = secret_item_get_attributes(secretItem);
  item.service = attribute(table, "service").value_or("");
  item.account = attribute(table, "account");
  item.accessGroup = attribute(table, "accessGroup");
  g_hash_table_unref(table);
  if (withSecret) {
    if (SecretValue* value = secret_item_get_secret(secretItem)) {
      gsize length = 0;
      const gchar* bytes = secret_value_get(value, &length);
      item.data = std::vector<std::uint8_t>(bytes, bytes + length);
      secret_value_unref(value);
    }
  }
  return item;
}

SecretValue* valueOf(const std::vector<std::uint8_t>& data) {
  return secret_value_new(reinterpret_cast<const gchar*>(data.data()), static_cast<gssize>(data.size()),
                          "text/plain");
}

}  // namespace

template <class Body>
KeychainResult SecretServiceKeychain::withService(Body&& body) {
  std::lock_guard lock(mutex_);
  Connection* connection = nullptr;
  if (auto r = connect(connection); !r.ok()) return r;
  return body(connection->service);
}

namespace {

/// Counts the change a call made once it is done: the kept answers are dropped. A call that found
/// nothing to change (no such item, an item there already) made none; one that failed may have.
KeychainResult counted(KeychainResult result) {
  if (result.status != kKeychainItemNotFound && result.status != kKeychainDuplicateItem) gChanges.fetch_add(1);
  return result;
}

}  // namespace

std::uint64_t SecretServiceKeychain::answersUpToDate() {
  const std::uint64_t changes = gChanges.load();
  if (changes != answersChanges_) {
    answers_.clear();
    answersChanges_ = changes;
  }
  return changes;
}

KeychainResult SecretServiceKeychain::copyMatching(const KeychainQuery& query, KeychainItem& item) {
  return withService([&](SecretService* service) -> KeychainResult {
    const std::uint64_t changes = answersUpToDate();
    QueryKey key{query.service, query.account, query.accessGroup};
    if (auto kept = answers_.find(key); kept != answers_.end()) {
      if (kept->second.first.ok()) item = kept->second.second;
      return kept->second.first;
    }
    ItemList found;
    auto r = search(service, query, false, true, found);
    if (r.ok()) item = itemFrom(SECRET_ITEM(found.items->data), true);
    // Not kept when a change of another object of this process may have come between.
    if ((r.ok() || r.status == kKeychainItemNotFound) && gChanges.load() == changes) {
      answers_.emplace(std::move(key), std::pair{r, r.ok() ? item : KeychainItem{}});
    }
    return r;
  });
}

KeychainResult SecretServiceKeychain::copyAllMatching(const KeychainQuery& query, std::vector<KeychainItem>& items) {
  items.clear();
  return withService([&](SecretService* service) -> KeychainResult {
    ItemList found;
    if (auto r = search(service, query, true, false, found); !r.ok()) return r;
    for (GList* l = found.items; l; l = l->next) items.push_back(itemFrom(SECRET_ITEM(l->data), false));
    return KeychainResult::success();
  });
}

KeychainResult SecretServiceKeychain::add(const KeychainQuery& attributes, const std::vector<std::uint8_t>& data) {
  return counted(withService([&](SecretService* service) -> KeychainResult {
    // The Secret Service replaces an item with an identical attribute set; the keychain refuses instead.
    ItemList found;
    auto r = search(service, attributes, true, false, found);
    if (!r.ok() && r.status != kKeychainItemNotFound) return r;
    for (GList* l = found.items; l; l = l->next) {
      KeychainItem existing = itemFrom(SECRET_ITEM(l->data), false);
      if (existing.account == attributes.account && existing.accessGroup == attributes.accessGroup) {
        return KeychainResult::duplicateItem();
      }
    }
    Attributes table;
    fill(table, attributes);
    SecretValue* value = valueOf(data);
    GErrorHolder error;
    gboolean stored = secret_service_store_sync(service, &kGenericPasswordSchema, table.table,
                                                SECRET_COLLECTION_DEFAULT, attributes.service.c_str(), value,
                                                nullptr, error.out());
    secret_value_unref(value);
    if (!stored) return failure(error.error);
    return KeychainResult::success();
  }));
}

KeychainResult SecretServiceKeychain::update(const KeychainQuery& query, const std::vector<std::uint8_t>& data) {
  return counted(withService([&](SecretService* service) -> KeychainResult {
    ItemList found;
    if (auto r = search(service, query, true, false, found); !r.ok()) return r;
    SecretValue* value = valueOf(data);
    KeychainResult result;
    for (GList* l = found.items; l && result.ok(); l = l->next) {
      GErrorHolder error;
      if (!secret_item_set_secret_sync(SECRET_ITEM(l->data), value, nullptr, error.out())) {
        result = failure(error.error);
      }
    }
    secret_value_unref(value);
    return result;
  }));
}

KeychainResult SecretServiceKeychain::remove(const KeychainQuery& query) {
  return counted(withService([&](SecretService* service) -> KeychainResult {
    Attributes attributes;
    fill(attributes, query);
    GErrorHolder error;
    gboolean removed =
        secret_service_clear_sync(service, &kGenericPasswordSchema, attributes.table, nullptr, error.out());
    if (error.error) return failure(error.error);
    if (!removed) return KeychainResult::itemNotFound();
    return KeychainResult::success();
  }));
}

}  // namespace platform::security
