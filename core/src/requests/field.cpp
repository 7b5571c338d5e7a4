/*
 * Reads a field-mode request, with `field_request` naming the command in its failure messages.
 */
#include "requests/field.hpp"

#include "requests/invoke.hpp"

namespace korvale::requests::field {

FieldRequest field_request_from_invoke(const json::Value* arguments) {
    return read_request_argument<FieldRequest>(arguments, "field_request");
}

}  // namespace korvale::requests::field
