// The messages between the note editor and its page, as res/editor/messages.list gives them
// (editormessages.h is made from it): the editor writes what it sends through Message, whose
// member names are checked against the list when the program is compiled.
#pragma once

#include "editormessages.h"

#include <QString>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace pagemessages {

// Calls ADo with each name of AMembers (names separated by single spaces), in order.
template <typename F> constexpr void ForEachMember(std::string_view AMembers, F ADo)
{
    while (!AMembers.empty()) {
        const std::size_t end = AMembers.find(' ');
        ADo(AMembers.substr(0, end));
        AMembers.remove_prefix(end == std::string_view::npos ? AMembers.size() : end + 1);
    }
}

constexpr bool IsListedMember(std::string_view AMembers, std::string_view AName)
{
    bool listed = false;
    ForEachMember(AMembers, [&](std::string_view AListed) { listed = listed || AListed == AName; });
    return listed;
}

constexpr const TListedMessage& Listed(TToPage AType)
{
    return ToPage[static_cast<std::size_t>(AType)];
}

// A member's name in a message of type T: one the list gives that message, or the program does
// not compile.
template <TToPage T> struct TMemberName
{
    consteval TMemberName(const char* AName) : Name(AName)
    {
        if (!IsListedMember(Listed(T).Members, AName))
            throw "the message has no such member in res/editor/messages.list";
    }
    std::string_view Name;
};

// A member's value: text, true or false, or none (the member is left out).
class TMemberValue
{
public:
    TMemberValue(const QString& AText) : FText(AText) {}
    TMemberValue(std::optional<QString> AText) : FText(std::move(AText)) {}
    // Only a bool itself: a character pointer would turn into one silently.
    template <std::same_as<bool> B> TMemberValue(B AValue) : FBool(AValue) {}

    // The member's JSON value; none when the member is left out.
    std::optional<QString> Json() const;

private:
    std::optional<QString> FText;
    std::optional<bool> FBool;
};

template <TToPage T> struct TMember
{
    TMemberName<T> Name;
    TMemberValue Value;
};

using TGivenMembers = std::vector<std::pair<std::string_view, const TMemberValue*>>;

// The JSON text of a message: "type" first, then the given members in the list's order, with
// no white space; text values are escaped with JSONEscapeStr.
QString WriteMessage(const TListedMessage& AListed, const TGivenMembers& AGiven);

template <TToPage T> QString Message(std::initializer_list<TMember<T>> AMembers = {})
{
    TGivenMembers given;
    for (const TMember<T>& member : AMembers)
        given.emplace_back(member.Name.Name, &member.Value);
    return WriteMessage(Listed(T), given);
}

} // namespace pagemessages
