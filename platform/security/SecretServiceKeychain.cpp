// SPDX-License-Identifier: Apache-2.0
#include "platform/security/SecretServiceKeychain.h"

#include <libsecret/secret.h>

namespace platform::security {
namespace {

constexpr const char* kSecretServiceName = "org.freedesktop.secrets";
const std::string kWhere = "the D-Bus session bus";

const SecretSchema kGenericPasswordSchema = {"org.brenvold.Keychain.GenericPassword",
                                             SECRET_SCHEMA_NONE,
                                             {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                              {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                              {"accessGroup", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                              {"scope", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                              {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                             0,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             nullptr};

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

void fill(Attributes& attributes, const KeychainQuery& query, const std::optional<std::string>& scope) {
  attributes.set("service", query.service);
  if (query.account) attributes.set("account", *query.account);
  if (query.accessGroup) attributes.set("accessGroup", *query.accessGroup);
  if (scope) attributes.set("scope", *scope);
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

SecretServiceKeychain::SecretServiceKeychain(std::optional<std::string> scope) : Keychain(std::move(scope)) {}

SecretServiceKeychain::~SecretServiceKeychain() = default;

std::shared_ptr<Keychain> SecretServiceKeychain::withScope(std::optional<std::string> scope) const {
  return std::make_shared<SecretServiceKeychain>(std::move(scope));
}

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

std::optional<std::string> scopeOf(SecretItem* item) {
  GHashTable* table = secret_item_get_attributes(item);
  auto scope = attribute(table, "scope");
  g_hash_table_unref(table);
  return scope;
}

/// The items with `attributes` in `scope`, locked or not. An attribute left out matches any value,
/// so the items of a scope are found by theirs; without a scope, every match is fetched and those
/// that carry one are dropped.
KeychainResult find(SecretService* service, const Attributes& attributes, const std::optional<std::string>& scope,
                    bool all, ItemList& found) {
  GErrorHolder error;
  found.items =
      secret_service_search_sync(service, &kGenericPasswordSchema, attributes.table,
                                 all || !scope ? SECRET_SEARCH_ALL : SECRET_SEARCH_NONE, nullptr, error.out());
  if (error.error) return failure(error.error);
  if (!scope) {
    for (GList* l = found.items; l;) {
      GList* next = l->next;
      if (scopeOf(SECRET_ITEM(l->data))) {
        g_object_unref(l->data);
        found.items = g_list_delete_link(found.items, l);
      }
      l = next;
    }
  }
  if (!found.items) return KeychainResult::itemNotFound();
  return KeychainResult::success();
}

/// The items that match `query` in `scope`, unlocked. The service is asked to unlock only when
/// some are locked: asked to unlock while searching, it gets an unlock call (a round trip) with
/// every search, also with nothing to unlock.
KeychainResult search(SecretService* service, const KeychainQuery& query, const std::optional<std::string>& scope,
                      bool all, ItemList& found) {
  Attributes attributes;
  fill(attributes, query, scope);
  if (auto r = find(service, attributes, scope, all, found); !r.ok()) return r;
  GList* locked = nullptr;
  for (GList* l = found.items; l; l = l->next) {
    if (secret_item_get_locked(SECRET_ITEM(l->data))) locked = g_list_prepend(locked, l->data);
  }
  if (!locked) return KeychainResult::success();
  GErrorHolder error;
  secret_service_unlock_sync(service, locked, nullptr, nullptr, error.out());
  g_list_free(locked);
  return error.error ? failure(error.error) : KeychainResult::success();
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
  return secret_value_new(reinterpret_cast<const gchar*>(data.data()), static_cast<gssize>(data.size()), "text/plain");
}

}  // namespace

template <class Body>
KeychainResult SecretServiceKeychain::withService(Body&& body) {
  std::lock_guard lock(mutex_);
  Connection* connection = nullptr;
  if (auto r = connect(connection); !r.ok()) return r;
  return body(connection->service);
}

KeychainResult SecretServiceKeychain::copyMatching(const KeychainQuery& query, KeychainItem& item) {
  return withService([&](SecretService* service) -> KeychainResult {
    if (scope() && query.account) {
      // The attributes name the item: asking for its secret alone spares the item's properties
      // (a third of the cost of a read).
      Attributes attributes;
      fill(attributes, query, scope());
      GErrorHolder error;
      SecretValue* value =
          secret_service_lookup_sync(service, &kGenericPasswordSchema, attributes.table, nullptr, error.out());
      if (error.error) return failure(error.error);
      if (!value) return KeychainResult::itemNotFound();
      gsize length = 0;
      const gchar* bytes = secret_value_get(value, &length);
      item = {query.service, query.account, query.accessGroup, std::vector<std::uint8_t>(bytes, bytes + length)};
      secret_value_unref(value);
      return KeychainResult::success();
    }
    ItemList found;
    if (auto r = search(service, query, scope(), false, found); !r.ok()) return r;
    auto* first = SECRET_ITEM(found.items->data);
    GErrorHolder error;
    if (!secret_item_load_secret_sync(first, nullptr, error.out())) return failure(error.error);
    item = itemFrom(first, true);
    return KeychainResult::success();
  });
}

KeychainResult SecretServiceKeychain::copyAllMatching(const KeychainQuery& query, std::vector<KeychainItem>& items) {
  items.clear();
  return withService([&](SecretService* service) -> KeychainResult {
    ItemList found;
    if (auto r = search(service, query, scope(), true, found); !r.ok()) return r;
    for (GList* l = found.items; l; l = l->next) items.push_back(itemFrom(SECRET_ITEM(l->data), false));
    return KeychainResult::success();
  });
}

KeychainResult SecretServiceKeychain::findAccount(const std::string& account) {
  return withService([&](SecretService* service) -> KeychainResult {
    Attributes attributes;
    attributes.set("account", account);
    if (scope()) attributes.set("scope", *scope());
    // Whether one is there: nothing is unlocked for that.
    ItemList found;
    return find(service, attributes, scope(), false, found);
  });
}

KeychainResult SecretServiceKeychain::add(const KeychainQuery& attributes, const std::vector<std::uint8_t>& data) {
  return withService([&](SecretService* service) -> KeychainResult {
    // Refused when the scope has an item of this account and group: the keychain never replaces one.
    ItemList found;
    auto r = search(service, attributes, scope(), true, found);
    if (!r.ok() && r.status != kKeychainItemNotFound) return r;
    for (GList* l = found.items; l; l = l->next) {
      KeychainItem existing = itemFrom(SECRET_ITEM(l->data), false);
      if (existing.account == attributes.account && existing.accessGroup == attributes.accessGroup &&
          scopeOf(SECRET_ITEM(l->data)) == scope()) {
        return KeychainResult::duplicateItem();
      }
    }
    GErrorHolder error;
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, error.out());
    if (!collection) {
      if (error.error) return failure(error.error);
      return {kKeychainIOError,
              "Keychain error from the Secret Service on " + kWhere + ": it has no default collection"};
    }
    Attributes table;
    fill(table, attributes, scope());
    SecretValue* value = valueOf(data);
    // Not the service's "store", which replaces any item whose attributes include these (an item
    // of a group, or of a scope, when this one has none).
    SecretItem* created =
        secret_item_create_sync(collection, &kGenericPasswordSchema, table.table, attributes.service.c_str(), value,
                                SECRET_ITEM_CREATE_NONE, nullptr, error.out());
    secret_value_unref(value);
    g_object_unref(collection);
    if (!created) return failure(error.error);
    g_object_unref(created);
    return KeychainResult::success();
  });
}

KeychainResult SecretServiceKeychain::update(const KeychainQuery& query, const std::vector<std::uint8_t>& data) {
  return withService([&](SecretService* service) -> KeychainResult {
    ItemList found;
    if (auto r = search(service, query, scope(), true, found); !r.ok()) return r;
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
  });
}

KeychainResult SecretServiceKeychain::remove(const KeychainQuery& query) {
  return withService([&](SecretService* service) -> KeychainResult {
    ItemList found;
    if (auto r = search(service, query, scope(), true, found); !r.ok()) return r;
    for (GList* l = found.items; l; l = l->next) {
      GErrorHolder error;
      if (!secret_item_delete_sync(SECRET_ITEM(l->data), nullptr, error.out())) return failure(error.error);
    }
    return KeychainResult::success();
  });
}

}  // namespace platform::security
