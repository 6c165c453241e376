// A small JSON reader for the files the batch reads back: the status of a
// channel and the report's summary.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace basetrim::batch {

struct json_value {
    enum class kind { null, boolean, number, string, array, object } type = kind::null;
    bool b = false;
    double number = 0;
    std::string text;
    std::vector<json_value> items;
    std::map<std::string, json_value> members;

    // The member `key` of an object, or a null value.
    const json_value& operator[](const std::string& key) const;
    // A number, or NaN when this is not one.
    double num() const;
    // A string, or "" when this is not one.
    const std::string& str() const;
};

// Parses `text`; throws batch_error "WHERE: not JSON (...)" on malformed
// input, also past a nesting depth of 64.
json_value parse_json(const std::string& text, const std::string& where);

}  // namespace basetrim::batch
