# The release that this source is: the first entry of
# packaging/debian/changelog, which names the version and the date. The
# version must be the project's. Sets PCTSWAP_RELEASE_DATE (YYYY-MM-DD, for
# the manual page) and PCTSWAP_RELEASE_TIME (seconds since 1970, UTC), which
# dates every file of every package (reproducible.cmake): the changelog is in
# every clone and in the source archive, so packages built from either carry
# the same dates.
set(release_changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
file(STRINGS ${release_changelog} latest_release LIMIT_COUNT 1)
if(NOT latest_release MATCHES "^pctswap \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: the first entry is not "
                      "version ${PROJECT_VERSION}; add one for it")
endif()

file(STRINGS ${release_changelog} release_signature REGEX "^ -- "
     LIMIT_COUNT 1)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(date_pattern "([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9])")
set(time_pattern "([0-9][0-9]):([0-9][0-9]):([0-9][0-9])")
set(offset_pattern "([+-])([0-9][0-9])([0-9][0-9])")
if(NOT release_signature MATCHES
   "  [A-Z][a-z][a-z], ${date_pattern} ${time_pattern} ${offset_pattern}$")
  message(FATAL_ERROR "packaging/debian/changelog: the first entry has no "
                      "date in the form \"Sat, 12 Dec 2026 12:00:00 +0000\"")
endif()
set(day ${CMAKE_MATCH_1})
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
set(year ${CMAKE_MATCH_3})
math(EXPR time_of_day
     "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
# The time is local: UTC is that time less the offset.
math(EXPR utc_offset
     "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")

# Days from 1970-01-01 to the date, counted in eras of 400 years that begin
# on the 1st of March, so that a leap day ends a year (the civil-to-days
# conversion of the proleptic Gregorian calendar).
if(month LESS_EQUAL 2)
  math(EXPR year_from_march "${year} - 1")
  math(EXPR month_from_march "${month} + 9")
else()
  set(year_from_march ${year})
  math(EXPR month_from_march "${month} - 3")
endif()
math(EXPR era "${year_from_march} / 400")
math(EXPR year_of_era "${year_from_march} - ${era} * 400")
math(EXPR day_of_year "(153 * ${month_from_march} + 2) / 5 + ${day} - 1")
math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4
                      - ${year_of_era} / 100 + ${day_of_year}")
math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
math(EXPR PCTSWAP_RELEASE_TIME
     "${days} * 86400 + ${time_of_day} - (${utc_offset})")

math(EXPR month "${month} + 100")
math(EXPR day "${day} + 100")
string(SUBSTRING ${month} 1 2 month)
string(SUBSTRING ${day} 1 2 day)
set(PCTSWAP_RELEASE_DATE ${year}-${month}-${day})
