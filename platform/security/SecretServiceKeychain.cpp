// SPDX-License-Identifier: Apache-2.0
#include "platform/security/SecretServiceKeychain.h"

// The calls by object path (secret-paths.h) make no proxy of a collection or item: a proxy of the
// collection loads the list of all its items.
#define SECRET_WITH_UNSTABLE 1
#define SECRET_API_SUBJECT_TO_CHANGE 1
#include <libsecret/secret.h>

#include <atomic>
#include <cstring>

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

// What the bus routes to us for the watch: every signal of the service, and its name changing hands.
constexpr const char* kChangeRules[] = {
    "type='signal',sender='org.freedesktop.secrets'",
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.freedesktop.secrets'"};

bool addMatch(GDBusConnection* bus, const char* rule) {
  GErrorHolder error;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "AddMatch", g_variant_new("(s)", rule), nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out());
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

/// A signal by which the service tells of a change to its items or collections (created,
/// deleted, changed, a property such as "Locked"), or the service's name changing hands.
bool isChangeSignal(GDBusMessage* message) {
  const char* interface = g_dbus_message_get_interface(message);
  if (interface && std::strcmp(interface, "org.freedesktop.DBus") == 0) {
    const char* member = g_dbus_message_get_member(message);
    const char* name = g_dbus_message_get_arg0(message);
    return member && std::strcmp(member, "NameOwnerChanged") == 0 && name && std::strcmp(name, kSecretServiceName) == 0;
  }
  const char* path = g_dbus_message_get_path(message);
  return path && g_str_has_prefix(path, "/org/freedesktop/secrets");
}

/// Counts the service's change signals as GDBus's worker thread reads them, in the order the bus
/// delivers them: a signal the service sent before an answer is counted before that answer
/// reaches its caller. A count that has not moved since a question means that no item was
/// created, deleted or changed its attributes since the service answered it. (The service may
/// change an item's secret in place without a signal; what is counted only vouches for which
/// items there are.)
class ChangeWatch {
 public:
  /// Nullptr when the bus would not route the signals to us.
  static std::unique_ptr<ChangeWatch> start(GDBusConnection* bus) {
    auto watch = std::unique_ptr<ChangeWatch>(new ChangeWatch(bus));
    // GDBus hands the filter to its worker thread under a lock of its own, which the thread
    // sanitizer does not see: this store, which the count loads, shows it the counter made first.
    watch->changes_->store(0, std::memory_order_release);
    // The filter first: nothing the rules route to us goes uncounted.
    watch->filter_ = g_dbus_connection_add_filter(bus, count, watch->changes_, [](gpointer data) {
      // Loaded first for the same reason: the worker's last count comes before the counter's end.
      auto* changes = static_cast<std::atomic<std::uint64_t>*>(data);
      changes->load(std::memory_order_acquire);
      delete changes;
    });
    for (const char* rule : kChangeRules) {
      if (!addMatch(bus, rule)) return nullptr;
      ++watch->rules_;
    }
    return watch;
  }
  ~ChangeWatch() {
    g_dbus_connection_remove_filter(bus_, filter_);
    for (std::size_t i = 0; i < rules_; ++i) {
      g_dbus_connection_call(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "RemoveMatch", g_variant_new("(s)", kChangeRules[i]), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                             nullptr, nullptr, nullptr);
    }
    g_object_unref(bus_);
  }
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  /// The signals counted so far; nothing once the bus connection is closed (no signal comes then).
  std::optional<std::uint64_t> changes() const {
    if (g_dbus_connection_is_closed(bus_)) return std::nullopt;
    return changes_->load();
  }

 private:
  explicit ChangeWatch(GDBusConnection* bus) : bus_(G_DBUS_CONNECTION(g_object_ref(bus))) {}

  static GDBusMessage* count(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_SIGNAL && isChangeSignal(message)) {
      // Only GDBus's worker thread counts. A load and a store rather than an increment: the
      // sanitizer checks an increment against the counter's making before it takes the order.
      auto& changes = *static_cast<std::atomic<std::uint64_t>*>(data);
      changes.store(changes.load(std::memory_order_acquire) + 1, std::memory_order_release);
    }
    return message;
  }

  GDBusConnection* bus_;
  // The filter's: it may still run for a moment once removed, so GDBus frees it when done with it.
  std::atomic<std::uint64_t>* changes_ = new std::atomic<std::uint64_t>(0);
  guint filter_ = 0;
  std::size_t rules_ = 0;
};

}  // namespace

struct SecretServiceKeychain::Connection {
  SecretService* service = nullptr;
  std::unique_ptr<ChangeWatch> watch;  ///< made on the first question whether an account is there
  bool watchTried = false;
  std::string collection;  ///< the default collection's object path, once read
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

/// The item's properties as the service takes them: its label, and its attributes with the
/// schema's name (as libsecret stores an item of a schema, and finds it again).
GHashTable* itemProperties(const Attributes& attributes, const std::string& label) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{ss}"));
  GHashTableIter iter;
  gpointer name = nullptr;
  gpointer value = nullptr;
  g_hash_table_iter_init(&iter, attributes.table);
  while (g_hash_table_iter_next(&iter, &name, &value)) {
    g_variant_builder_add(&builder, "{ss}", static_cast<const char*>(name), static_cast<const char*>(value));
  }
  g_variant_builder_add(&builder, "{ss}", "xdg:schema", kGenericPasswordSchema.name);
  GHashTable* properties =
      g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, reinterpret_cast<GDestroyNotify>(g_variant_unref));
  g_hash_table_insert(properties, const_cast<char*>("org.freedesktop.Secret.Item.Label"),
                      g_variant_ref_sink(g_variant_new_string(label.c_str())));
  g_hash_table_insert(properties, const_cast<char*>("org.freedesktop.Secret.Item.Attributes"),
                      g_variant_ref_sink(g_variant_builder_end(&builder)));
  return properties;
}

/// Creates an item in the default collection, whose path is read once into `collection` and read
/// again when the service no longer knows it. Not the service's "store", which replaces any item
/// whose attributes include these (an item of a group, or of a scope, when this one has none).
KeychainResult create(SecretService* service, std::string& collection, const Attributes& attributes,
                      const std::string& label, const std::vector<std::uint8_t>& data) {
  GHashTable* properties = itemProperties(attributes, label);
  SecretValue* value = valueOf(data);
  KeychainResult result;
  for (bool pathWasKept = !collection.empty();; pathWasKept = false) {
    GErrorHolder error;
    if (collection.empty()) {
      gchar* path = secret_service_read_alias_dbus_path_sync(service, SECRET_COLLECTION_DEFAULT, nullptr, error.out());
      if (!path) {
        result = error.error ? failure(error.error)
                             : KeychainResult{kKeychainIOError, "Keychain error from the Secret Service on " + kWhere +
                                                                    ": it has no default collection"};
        break;
      }
      collection = path;
      g_free(path);
    }
    gchar* created = secret_service_create_item_dbus_path_sync(service, collection.c_str(), properties, value,
                                                               SECRET_ITEM_CREATE_NONE, nullptr, error.out());
    if (created) {
      g_free(created);
      break;
    }
    // Only an answer that the collection is not there: after another failure the item may exist.
    const bool gone = g_error_matches(error.error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT) ||
                      g_error_matches(error.error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
                      g_error_matches(error.error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    if (!pathWasKept || !gone) {
      result = failure(error.error);
      break;
    }
    collection.clear();
  }
  secret_value_unref(value);
  g_hash_table_unref(properties);
  return result;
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
    auto& connection = *connection_;
    if (!connection.watchTried) {
      connection.watchTried = true;
      connection.watch = ChangeWatch::start(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)));
    }
    // Taken before the question: a change the answer may miss moves it.
    const auto changes = connection.watch ? connection.watch->changes() : std::nullopt;
    const auto absent = absentAccounts_.find(account);
    if (changes && absent != absentAccounts_.end() && absent->second == *changes) return KeychainResult::itemNotFound();

    Attributes attributes;
    attributes.set("account", account);
    if (scope()) attributes.set("scope", *scope());
    // Whether one is there: nothing is unlocked for that.
    ItemList found;
    auto result = find(service, attributes, scope(), false, found);
    if (changes && result.status == kKeychainItemNotFound)
      absentAccounts_[account] = *changes;
    else
      absentAccounts_.erase(account);
    return result;
  });
}

KeychainResult SecretServiceKeychain::add(const KeychainQuery& attributes, const std::vector<std::uint8_t>& data) {
  return withService([&](SecretService* service) -> KeychainResult {
    // What this keychain adds is there at once, whenever the service's signal of it comes.
    absentAccounts_.clear();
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
    Attributes table;
    fill(table, attributes, scope());
    return create(service, connection_->collection, table, attributes.service, data);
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
