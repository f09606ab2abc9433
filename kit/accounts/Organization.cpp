// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/Organization.h"

namespace brenvoldkit {

platform::DecodeResult<Organization::Address> Organization::Address::fromJson(const platform::Json& json,
                                                                                const std::string& path) {
  Address a;
  platform::JsonObjectReader in(json, path);
  in.optional("address", a.address).optional("city", a.city);
  in.optional("countryCode", a.countryCode).optional("postalCode", a.postalCode);
  return in.finish(std::move(a));
}

platform::Json Organization::Address::toJson() const {
  platform::JsonObjectWriter out;
  out.set("address", address).set("city", city).set("countryCode", countryCode).set("postalCode", postalCode);
  return out.take();
}

platform::DecodeResult<Organization::PasswordPolicy> Organization::PasswordPolicy::fromJson(
    const platform::Json& json, const std::string& path) {
  PasswordPolicy p;
  platform::JsonObjectReader in(json, path);
  in.optional("allowSimplePassword", p.allowSimplePassword).optional("maximumPasswordAge", p.maximumPasswordAge);
  in.optional("minimumNumbersOfDigits", p.minimumNumbersOfDigits);
  in.optional("minimumNumbersOfLowerCaseLetters", p.minimumNumbersOfLowerCaseLetters);
  in.optional("minimumPasswordLength", p.minimumPasswordLength);
  in.optional("requiredNumbersOfSymbols", p.requiredNumbersOfSymbols);
  return in.finish(std::move(p));
}

platform::Json Organization::PasswordPolicy::toJson() const {
  platform::JsonObjectWriter out;
  out.set("allowSimplePassword", allowSimplePassword).set("maximumPasswordAge", maximumPasswordAge);
  out.set("minimumNumbersOfDigits", minimumNumbersOfDigits);
  out.set("minimumNumbersOfLowerCaseLetters", minimumNumbersOfLowerCaseLetters);
  out.set("minimumPasswordLength", minimumPasswordLength);
  out.set("requiredNumbersOfSymbols", requiredNumbersOfSymbols);
  return out.take();
}

platform::DecodeResult<Organization> Organization::fromJson(const platform::Json& json, const std::string& path) {
  Organization o;
  platform::JsonObjectReader in(json, path);
  in.optional("address", o.address).optional("createdDate", o.createdDate);
  in.optional("createdUser", o.createdUser).optional("email", o.email).optional("fax", o.fax);
  in.optional("licenseHandshakeDate", o.licenseHandshakeDate).optional("licenseModelName", o.licenseModelName);
  in.optional("licenseModelUuid", o.licenseModelUuid);
  in.optional("licenseOrganizationUuid", o.licenseOrganizationUuid);
  in.optional("licenseSignature", o.licenseSignature).optional("modifiedDate", o.modifiedDate);
  in.optional("modifiedUser", o.modifiedUser).optional("name", o.name);
  in.optional("passwordPolicy", o.passwordPolicy).optional("phone", o.phone);
  in.optional("propertyMap", o.propertyMap).optional("uniqueName", o.uniqueName);
  in.optional("url", o.url).optional("uuid", o.uuid).optional("version", o.version);
  return in.finish(std::move(o));
}

platform::Json Organization::toJson() const {
  platform::JsonObjectWriter out;
  out.set("address", address).set("createdDate", createdDate);
  out.set("createdUser", createdUser).set("email", email).set("fax", fax);
  out.set("licenseHandshakeDate", licenseHandshakeDate).set("licenseModelName", licenseModelName);
  out.set("licenseModelUuid", licenseModelUuid);
  out.set("licenseOrganizationUuid", licenseOrganizationUuid);
  out.set("licenseSignature", licenseSignature).set("modifiedDate", modifiedDate);
  out.set("modifiedUser", modifiedUser).set("name", name);
  out.set("passwordPolicy", passwordPolicy).set("phone", phone);
  out.set("propertyMap", propertyMap).set("uniqueName", uniqueName);
  out.set("url", url).set("uuid", uuid).set("version", version);
  return out.take();
}

}  // namespace brenvoldkit
