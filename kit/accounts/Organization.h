// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The organisation a user belongs to, as the server sends it. Nothing here interprets the
/// password rules or licence fields; they are carried as received. Dates travel as seconds since
/// 1 January 2001 UTC, of any size.
struct Organization {
  // Nested under the organisation's "address" key. Its first member has the same key one level
  // down, so that text is found at address, then address.
  struct Address {
    std::optional<std::string> address;
    std::optional<std::string> city;
    std::optional<std::string> countryCode;
    std::optional<std::string> postalCode;

    // The comparison of Organization relies on this one and on that of PasswordPolicy, as it
    // compares optionals of both types.
    friend bool operator==(const Address&, const Address&) = default;

    template <class Self, class F>
    static void fields(Self& r, F&& f) {
      f("address", r.address);
      f("city", r.city);
      f("countryCode", r.countryCode);
      f("postalCode", r.postalCode);
    }
  };

  // Each rule is optional, so one the server leaves out stays distinct from a rule of 0 or false.
  // No range is checked, and negative numbers are representable.
  struct PasswordPolicy {
    std::optional<bool> allowSimplePassword;
    // Kept as a bare number; this struct attaches no unit to it.
    std::optional<std::int64_t> maximumPasswordAge;
    std::optional<std::int64_t> minimumNumbersOfDigits;
    std::optional<std::int64_t> minimumNumbersOfLowerCaseLetters;
    std::optional<std::int64_t> minimumPasswordLength;
    std::optional<std::int64_t> requiredNumbersOfSymbols;

    friend bool operator==(const PasswordPolicy&, const PasswordPolicy&) = default;

    template <class Self, class F>
    static void fields(Self& r, F&& f) {
      f("allowSimplePassword", r.allowSimplePassword);
      f("maximumPasswordAge", r.maximumPasswordAge);
      f("minimumNumbersOfDigits", r.minimumNumbersOfDigits);
      f("minimumNumbersOfLowerCaseLetters", r.minimumNumbersOfLowerCaseLetters);
      f("minimumPasswordLength", r.minimumPasswordLength);
      f("requiredNumbersOfSymbols", r.requiredNumbersOfSymbols);
    }
  };

  // Absent is not the same as present with no members set: the two compare unequal.
  std::optional<Address> address;
  std::optional<platform::Date> createdDate;
  std::optional<std::string> createdUser;
  std::optional<std::string> email;
  std::optional<std::string> fax;
  std::optional<platform::Date> licenseHandshakeDate;
  std::optional<std::string> licenseModelName;
  std::optional<std::string> licenseModelUuid;
  std::optional<std::string> licenseOrganizationUuid;
  std::optional<std::string> licenseSignature;
  std::optional<platform::Date> modifiedDate;
  std::optional<std::string> modifiedUser;
  std::optional<std::string> name;
  std::optional<PasswordPolicy> passwordPolicy;
  std::optional<std::string> phone;
  // A std::map orders its entries by key and holds one value per key, so the order in which the
  // server sent them is not kept: b then a is iterated as a then b.
  std::optional<std::map<std::string, std::string>> propertyMap;
  std::optional<std::string> uniqueName;
  std::optional<std::string> url;
  std::optional<std::string> uuid;
  std::optional<std::int64_t> version;

  // Includes the dates, users and version, so two readings of one organisation differ as soon as
  // any of these has changed, even if name and address are the same.
  friend bool operator==(const Organization&, const Organization&) = default;

  // Serves reading and writing alike, with Self mutable or const. A member added above needs a
  // line here as well; without it the value would be neither read nor written, while the
  // comparison would still take it into account. Each key equals its member's name, so renaming a
  // member must leave the key text as it is.
  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("address", r.address);
    f("createdDate", r.createdDate);
    f("createdUser", r.createdUser);
    f("email", r.email);
    f("fax", r.fax);
    f("licenseHandshakeDate", r.licenseHandshakeDate);
    f("licenseModelName", r.licenseModelName);
    f("licenseModelUuid", r.licenseModelUuid);
    f("licenseOrganizationUuid", r.licenseOrganizationUuid);
    f("licenseSignature", r.licenseSignature);
    f("modifiedDate", r.modifiedDate);
    f("modifiedUser", r.modifiedUser);
    f("name", r.name);
    f("passwordPolicy", r.passwordPolicy);
    f("phone", r.phone);
    f("propertyMap", r.propertyMap);
    f("uniqueName", r.uniqueName);
    f("url", r.url);
    f("uuid", r.uuid);
    f("version", r.version);
  }
};

}  // namespace brenvoldkit
