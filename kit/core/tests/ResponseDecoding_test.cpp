// SPDX-License-Identifier: Apache-2.0
#include "kit/core/ResponseDecoding.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/APIRequest.h"
#include "kit/core/AnswerOutcome.h"
#include "kit/core/JSONEntity.h"
#include "platform/foundation/JsonView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkError.h"
#include "platform/testing/LargeJson.h"

namespace brenvoldkit {
namespace {

// Feeds fixed bodies to the response decoders and checks the value, the kind of error and, for
// refused answers, the log line. The same body goes through three envelope decoders, for the list,
// the first result and the envelope itself, because they treat missing data differently. Small
// helpers turn what they return into short texts for a table. The record types decode in two ways:
// NamedRecord reads a JSON tree itself, while ListedRecord and MethodRecord just list their
// fields. Tests that look at the log swap the process-wide sink for one that collects messages.
struct NamedRecord {
  std::string name;
  // `path` is the place of this record in the answer. The reader extends it with the field name,
  // which is how an error comes to say "results[1].name".
  static platform::DecodeResult<NamedRecord> fromJson(const platform::Json& json, const std::string& path) {
    NamedRecord item;
    platform::JsonObjectReader r(json, path);
    r.required("name", item.name);
    return r.finish(std::move(item));
  }
  platform::Json toJson() const { return platform::JsonObjectWriter().set("name", name).take(); }
};

// What a decoder gave, in one comparable word: "ok:<first name>|<count>" or the failure.
std::string describe(const platform::ErrorPtr& error) {
  // The cast gives null for another type of error, so the kinds are tried in turn and "?" is left
  // for one that is neither.
  if (auto api = std::dynamic_pointer_cast<const ApiError>(error)) {
    switch (api->kind()) {
      case ApiError::Kind::noDataReceived:
        return "noDataReceived";
      case ApiError::Kind::noResultReceived:
        return "noResultReceived";
      case ApiError::Kind::brenvoldException:
        return "brenvoldException";
      default:
        return "other ApiError";
    }
  }
  if (std::dynamic_pointer_cast<const JsonCodingError>(error)) return "decoding";
  return "?";
}

// Reports the number of records, so an empty list is "ok:0" and not a failure.
std::string results(Body body) {
  auto r = deserializeResponseResults<NamedRecord>(body);
  return r ? "ok:" + std::to_string(r.value().size()) : describe(r.error());
}
// Reports the name of the record, which shows that the first of several results was taken.
std::string result(Body body) {
  auto r = deserializeResponseResult<NamedRecord>(body);
  return r ? "ok:" + r.value().name : describe(r.error());
}
// This decoder's error is an ApiError that may hold the cause inside it, so both layers are
// described. "ok:-1" means that "results" was absent or null, as opposed to the "ok:0" of an empty
// list.
std::string wrapped(Body body) {
  auto r = deserializeWrappedResponseResults<NamedRecord>(body);
  if (r) return r.value().results ? "ok:" + std::to_string(r.value().results->size()) : std::string("ok:-1");
  EXPECT_EQ(r.error().kind(), ApiError::Kind::deserializationError);
  return r.error().error() ? "deserializationError(" + describe(r.error().error()) + ")" : "deserializationError()";
}

TEST(ResponseDecodingTest, EnvelopeDecodersTable) {
  struct Row {
    Body body;
    const char* results;
    const char* result;
    const char* wrapped;
  };
  // With no body, the list decoder gives an empty list while the other two fail. Key 3222 fails
  // the single result even when its message is null, but its neighbours 3221 and 3223 do not. A
  // key that is no number, such as "E1", makes the whole envelope undecodable, as does one bad
  // record or a "total" written as text.
  const Row rows[] = {
      {std::nullopt, "ok:0", "noDataReceived", "deserializationError()"},
      {"", "decoding", "decoding", "deserializationError(decoding)"},
      {"<html>500</html>", "decoding", "decoding", "deserializationError(decoding)"},
      {"[]", "decoding", "decoding", "deserializationError(decoding)"},
      {"{}", "ok:0", "noResultReceived", "ok:-1"},
      {R"({"results":[]})", "ok:0", "noResultReceived", "ok:0"},
      {R"({"results":null,"total":null})", "ok:0", "noResultReceived", "ok:-1"},
      {R"({"results":[{"name":"a"},{"name":"b"}],"total":2})", "ok:2", "ok:a", "ok:2"},
      {R"({"results":[{"name":"a"}],"errors":{"3222":null}})", "ok:1", "brenvoldException", "ok:1"},
      {R"({"results":[{"name":"a"}],"errors":{"3221":"x","3223":"y"}})", "ok:1", "ok:a", "ok:1"},
      {R"({"results":[{"name":"a"}],"errors":{"E1":"x"}})", "decoding", "decoding", "deserializationError(decoding)"},
      {R"({"results":[{"name":"a"},{"nom":"b"}]})", "decoding", "decoding", "deserializationError(decoding)"},
      {R"({"results":[{"name":"a"}],"total":"1"})", "decoding", "decoding", "deserializationError(decoding)"},
      {R"({"results":[{"name":"a"}],"extras":{"x":1.5,"y":null},"status":"OK","message":"m"})", "ok:1", "ok:a", "ok:1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body ? std::string(*row.body) : "<no body>");
    EXPECT_EQ(results(row.body), row.results);
    EXPECT_EQ(result(row.body), row.result);
    EXPECT_EQ(wrapped(row.body), row.wrapped);
    // With no body there are no bytes to copy into a buffer.
    if (!row.body) continue;
    // The same bytes as the session delivers them, in a buffer that ends with them: ASan sees a
    // read past its end.
    std::optional<platform::Data> data(std::in_place, row.body->begin(), row.body->end());
    // Drops spare capacity, since a read into unused but allocated bytes could go unnoticed.
    data->shrink_to_fit();
    const Body delivered = bodyOf(data);
    EXPECT_EQ(results(delivered), row.results);
    EXPECT_EQ(result(delivered), row.result);
    EXPECT_EQ(wrapped(delivered), row.wrapped);
  }
}

TEST(ResponseDecodingTest, BrenvoldExceptionCarriesTheKnownCode) {
  // The unknown key "1" comes first and does not hide the known one after it.
  auto r = deserializeResponseResult<NamedRecord>(R"({"errors":{"1":"a","3222":"outside"},"results":[{"name":"a"}]})");
  auto api = std::dynamic_pointer_cast<const ApiError>(r.error());
  ASSERT_TRUE(api);
  EXPECT_EQ(api->errorCode(), BrenvoldException::ErrorCode::lessonOutsideTimetable);
  // The numbers on either side of 3222 map to no code.
  EXPECT_EQ(BrenvoldException::errorCodeFromRawValue(3221), std::nullopt);
  EXPECT_EQ(BrenvoldException::errorCodeFromRawValue(3223), std::nullopt);
}

TEST(ResponseDecodingTest, DecodingErrorNamesTheField) {
  auto r = deserializeResponseResults<NamedRecord>(R"({"results":[{"name":"a"},{"name":3}]})");
  auto coding = std::dynamic_pointer_cast<const JsonCodingError>(r.error());
  ASSERT_TRUE(coding);
  // Indexes count from 0, so this is the second record, whose name is a number where a text is
  // required.
  EXPECT_EQ(coding->detail().path, "results[1].name");
}

// Here the body is the value itself, so an envelope given to a list decoder fails to decode.
TEST(ResponseDecodingTest, DirectDecodingWithoutEnvelope) {
  EXPECT_EQ(describe(deserializeResponse<NamedRecord>(std::nullopt).error()), "noDataReceived");
  EXPECT_EQ(deserializeResponse<NamedRecord>(R"({"name":"x"})").value().name, "x");
  EXPECT_EQ(deserializeResponse<std::vector<NamedRecord>>(R"([{"name":"x"},{"name":"y"}])").value().size(), 2u);
  EXPECT_EQ(describe(deserializeResponse<std::vector<NamedRecord>>(R"({"results":[]})").error()), "decoding");
}

TEST(ResponseDecodingTest, LargeAnswersDecodeWhole) {
  // A record with a coding of its own reads the tree of its value: here an object of many keys (the
  // parse's benchmark takes a million), its own key repeated (the last value counts).
  // (Its members are long enough for the tree the answer's size allows: see JsonView.h.)
  std::string object = platform::testing::jsonObjectOfStrings(200'000, 24);
  // Inserts before the last character, the closing brace, so both keys become the final members of
  // the object.
  object.insert(object.size() - 1, R"(,"name":"first","name":"last")");
  auto direct = deserializeResponse<NamedRecord>(object);
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct.value().name, "last");
  // The envelope, its result holding a long string.
  const std::string name(4 << 20, 'n');
  // The name is 4 << 20, that is 4,194,304 characters long, and has to come back complete. The
  // empty "errors" object does not count as a failure.
  EXPECT_EQ(result(R"({"results":[{"name":")" + name + R"("}],"errors":{}})"), "ok:" + name);
}

// Both members are optional, so {} is a valid record. The list of many {} below depends on that.
struct ListedRecord {
  std::optional<std::string> name;
  std::optional<std::map<std::string, std::int64_t>> counts;

  // Self is deduced, so one listing of the fields can serve a const record as well as one being
  // filled.
  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
    f("counts", r.counts);
  }
};

TEST(ResponseDecodingTest, ARefusedAnswerSaysWhereInTheLogAndOneTooLargeFailsAsBeyondItsBound) {
  std::vector<std::string> logged;
  const auto previous = platform::Log::setSink([&](const platform::LogRecord& r) { logged.push_back(r.message); });
  // A long answer (never made a tree): the field's path, its key as the server wrote it but escaped.
  const std::string spaces(platform::kTreeDecodedTextBytes, ' ');
  // The spaces after the closing brace are plain JSON whitespace: they lengthen the answer without
  // changing its content. It is refused because "many" stands where an integer is expected, in the
  // second record, hence index 1.
  auto refused = deserializeResponseResults<ListedRecord>(
      "{\"results\":[{\"name\":\"a\"},{\"name\":\"b\",\"counts\":{\"ok\":1,\"k\\u001b[2J\":\"many\"}}]}" + spaces);
  auto coding = std::dynamic_pointer_cast<const JsonCodingError>(refused.error());
  ASSERT_TRUE(coding);
  // A map's key is data, perhaps a user's: its entry is named without it.
  EXPECT_EQ(coding->detail().path, "results[1].counts{…}");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("results[1].counts{…}"), std::string::npos) << logged[0];
  // The key decodes to "k", an escape character and "[2J", a sequence that clears a terminal.
  // Neither its text nor the raw escape character may reach the log.
  EXPECT_EQ(logged[0].find("[2J"), std::string::npos) << logged[0];
  EXPECT_NE(logged[0].find("expected a whole number that fits in 64 bits"), std::string::npos) << logged[0];
  EXPECT_EQ(logged[0].find('\x1b'), std::string::npos) << logged[0];

  // Records that would cost more than the answer's size allows: the transport's failure for an
  // answer beyond its bound, which the request's outcome gives as for any transport error.
  // Twice as many `{}` as spend the allowance beyond what their text gives.
  const std::string many = platform::testing::withListOf(
      R"({"results":@})", "{}", 2 * platform::testing::elementsPastBudget(sizeof(ListedRecord), 2));
  // Both decoders have to refuse the answer, including the one that would return just the first
  // record.
  for (const auto& error : {deserializeResponseResults<ListedRecord>(many).error(),
                            deserializeResponseResult<ListedRecord>(many).error()}) {
    const auto network = std::dynamic_pointer_cast<const platform::NetworkError>(error);
    ASSERT_TRUE(network);
    EXPECT_EQ(network->kind(), platform::NetworkError::Kind::dataLengthExceedsMaximum);
    // Told as what it is: no answer beyond a size bound.
    EXPECT_EQ(network->localizedDescription().find("larger than"), std::string::npos);
    // Even when asked to wrap a decoder's failure, this error becomes a connectionError and not a
    // deserializationError.
    EXPECT_EQ(answer_detail::decoderFailure(error, DecoderFailure::wrapped).kind(), ApiError::Kind::connectionError);
  }
  // The wrapped decoder returns an ApiError directly, so its kind can be read without a cast.
  const auto wrappedError = deserializeWrappedResponseResults<ListedRecord>(many).error();
  EXPECT_EQ(wrappedError.kind(), ApiError::Kind::connectionError);
  EXPECT_NE(logged.back().find("bytes whose records would take more than"), std::string::npos) << logged.back();
  // Text that is no JSON is not quoted: the parser's message may hold some of it.
  logged.clear();
  // The string and the object are never closed, so this is a syntax error and not a refused field.
  EXPECT_FALSE(deserializeResponse<ListedRecord>(R"({"name":"secret)"));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].find("secret"), std::string::npos) << logged[0];
  platform::Log::setSink(previous);
}

// Holds an enumeration, so a text that is none of its values is refused although it is a valid
// JSON string.
struct MethodRecord {
  BVHttpMethod method = BVHttpMethod::get;
  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("method", r.method);
  }
};

// A value the decoder does not know may be a secret: the log names its field, never the value.
TEST(ResponseDecodingTest, ARefusedValueIsNeverQuotedInTheLog) {
  std::vector<std::string> logged;
  const auto previous = platform::Log::setSink([&](const platform::LogRecord& r) { logged.push_back(r.message); });
  const std::string answer = R"({"results":[{"method":"Bearer eyJhbGciOi.s3cret"}]})";
  // Runs the answer once short and once lengthened by spaces past the size up to which a tree is
  // built, so both ways of decoding are checked for the same rule.
  for (const std::string& tail : {std::string(), std::string(platform::kTreeDecodedTextBytes, ' ')}) {
    // The two bodies differ only in trailing spaces, so their length is what tells the runs apart
    // in a failure.
    SCOPED_TRACE(answer.size() + tail.size());
    logged.clear();
    EXPECT_FALSE(deserializeResponseResults<MethodRecord>(answer + tail));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("results[0].method"), std::string::npos) << logged[0];
    EXPECT_EQ(logged[0].find("s3cret"), std::string::npos) << logged[0];
  }
  platform::Log::setSink(previous);
}

TEST(ResponseDecodingTest, EnvelopeWritesPresentMembersInOrder) {
  BrenvoldResponseWrapper<NamedRecord> w;
  w.total = 1;
  w.results = std::vector<NamedRecord>{{"a"}};
  // The key is present with no message, so it is written as null, while members that were never
  // set, such as status, are left out. The integer key becomes the text "3222".
  w.errors = std::map<std::int64_t, std::optional<std::string>>{{3222, std::nullopt}};
  EXPECT_EQ(platform::writeJson(platform::encodeJson(w)),
            R"({"total":1,"results":[{"name":"a"}],"errors":{"3222":null}})");
}

// Keeps the whole JSON object as it came, so writing it out again gives back its members, nulls
// included.
struct Entity final : JSONEntity {
  platform::Json dictionary;
  platform::Json jsonDictionary() const override { return dictionary; }
  static std::shared_ptr<Entity> init(const platform::Json& json) {
    // A null pointer is how an entity refuses its JSON. The last legacy case below relies on it
    // with a result of {}.
    if (!json.contains("id")) return nullptr;
    auto e = std::make_shared<Entity>();
    e->dictionary = json;
    return e;
  }
};

TEST(ResponseDecodingTest, LegacyEnvelopeAndEntities) {
  const std::string good = R"({"total":1,"status":"OK","message":"","results":[{"id":"a"}],"exception":null})";
  auto wrapper = BrenvoldResponseWrapperLegacy::init(platform::parseJson(good).value());
  ASSERT_TRUE(wrapper);
  // A member sent as null is kept as a JSON null, while "errors", which was not sent, stays
  // nullopt.
  EXPECT_EQ(wrapper->exception, platform::Json(nullptr));
  EXPECT_EQ(wrapper->errors, std::nullopt);
  ASSERT_TRUE(deserializeLegacyResponseResult<Entity>(good));

  // Each text breaks one thing: "total" as a text, "total" with a fraction, "message" missing, and
  // a result that is no object.
  for (const char* bad :
       {R"({"total":"1","status":"OK","message":"","results":[]})",
        R"({"total":1.5,"status":"OK","message":"","results":[]})", R"({"total":1,"status":"OK","results":[]})",
        R"({"total":1,"status":"OK","message":"","results":[1]})"}) {
    EXPECT_FALSE(BrenvoldResponseWrapperLegacy::init(platform::parseJson(bad).value())) << bad;
    EXPECT_FALSE(deserializeLegacyResponseResult<Entity>(bad)) << bad;
  }
  EXPECT_FALSE(deserializeLegacyResponseResult<Entity>(std::nullopt));
  EXPECT_FALSE(deserializeLegacyResponseResult<Entity>("[]"));
  // This envelope is well formed, and the failure comes from its empty list. In the next line it
  // comes from a result without an "id".
  EXPECT_FALSE(deserializeLegacyResponseResult<Entity>(R"({"total":0,"status":"","message":"","results":[]})"));
  EXPECT_FALSE(deserializeLegacyResponseResult<Entity>(R"({"total":0,"status":"","message":"","results":[{}]})"));

  Entity entity;
  entity.dictionary = {{"id", "a"}, {"token", nullptr}};
  EXPECT_EQ(entity.jsonRepresentation(), R"({"id":"a","token":null})");
  EXPECT_EQ(entity.jsonHumanReadableRepresentation(), "{\n  \"id\": \"a\",\n  \"token\": null\n}");
  entity.dictionary = {{"when", std::nan("")}};  // no JSON form, as a date object has none
  EXPECT_EQ(entity.jsonRepresentation(), std::nullopt);
  EXPECT_EQ(entity.jsonHumanReadableRepresentation(), std::nullopt);
}

}  // namespace
}  // namespace brenvoldkit
