// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/LoginObject.h"

#include "kit/core/BrenvoldApi.h"

namespace brenvoldkit {

std::optional<platform::Json> LoginObject::loginObjectDictionary() const {
  return BrenvoldApi::dictionaryRepresentation(*this);
}

platform::DecodeResult<LoginObject> LoginObject::fromJson(const platform::Json& json, const std::string& path) {
  LoginObject o;
  platform::JsonObjectReader in(json, path);
  in.optional("userName", o.userName).optional("orgaName", o.orgaName).optional("password", o.password);
  in.optional("email", o.email).optional("acceptedTerms", o.acceptedTerms);
  return in.finish(std::move(o));
}

platform::Json LoginObject::toJson() const {
  platform::JsonObjectWriter out;
  out.set("userName", userName).set("orgaName", orgaName).set("password", password);
  out.set("email", email).set("acceptedTerms", acceptedTerms);
  return out.take();
}

}  // namespace brenvoldkit
