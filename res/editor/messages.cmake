# Turns the list of messages between the editor and its page (messages.list) into the page's
# constant PAGE_MESSAGES (a script joined before the page's own) and the host's table
# (editormessages.h). Run while the build is configured; the list is a configure dependency,
# so a change to it makes both again.
function(quorvel_page_messages list_file header_file script_file)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
    file(STRINGS ${list_file} lines)
    foreach(side page host)
        set(${side}_enum "")
        set(${side}_rows "")
        set(${side}_js "")
    endforeach()
    set(types "")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "" OR line MATCHES "^#")
            continue()
        endif()
        if(NOT line MATCHES "^(page|host) +([A-Za-z]+)( +[A-Za-z]+)*$")
            message(FATAL_ERROR "${list_file}: not a message: ${line}")
        endif()
        separate_arguments(words UNIX_COMMAND "${line}")
        list(POP_FRONT words side type)
        if("${side}:${type}" IN_LIST types)
            message(FATAL_ERROR "${list_file}: ${type} is listed twice for the ${side}")
        endif()
        list(APPEND types "${side}:${type}")
        string(SUBSTRING "${type}" 0 1 first)
        string(SUBSTRING "${type}" 1 -1 rest)
        string(TOUPPER "${first}" first)
        list(JOIN words " " members)
        set(quoted "")
        foreach(word IN LISTS words)
            list(APPEND quoted "'${word}'")
        endforeach()
        list(JOIN quoted ", " quoted)
        string(APPEND ${side}_enum "    ${first}${rest},\n")
        string(APPEND ${side}_rows "    {\"${type}\", \"${members}\"},\n")
        string(APPEND ${side}_js "    ${type}: [${quoted}],\n")
    endforeach()
    file(CONFIGURE OUTPUT ${header_file} @ONLY CONTENT
"// Made by the build from res/editor/messages.list: change that list, not this file.
#pragma once

#include <string_view>

namespace pagemessages {

// What the page receives.
enum class TToPage {
@page_enum@};

// What the host receives.
enum class TToHost {
@host_enum@};

// Each message's type and its members (separated by spaces), in the order of the enumerations.
struct TListedMessage
{
    std::string_view Type;
    std::string_view Members;
};

inline constexpr TListedMessage ToPage[] = {
@page_rows@};

inline constexpr TListedMessage ToHost[] = {
@host_rows@};

} // namespace pagemessages
")
    file(CONFIGURE OUTPUT ${script_file} @ONLY CONTENT
"// Made by the build from res/editor/messages.list: the messages the page takes from the host
// (toPage) and sends to it (toHost), each with its members in the order they are sent.
const PAGE_MESSAGES = Object.freeze({
  toPage: Object.freeze({
@page_js@  }),
  toHost: Object.freeze({
@host_js@  }),
});
")
endfunction()
