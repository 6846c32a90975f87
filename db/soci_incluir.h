#pragma once
// SOCI's headers, included from this one place. Debian's SOCI was built with
// Boost support, which only adds optional header-only conversions for Boost
// types; we use none, so they are switched off here rather than pulling the
// Boost headers into the build.

#include <soci/soci-config.h>
#undef SOCI_HAVE_BOOST
#undef SOCI_HAVE_BOOST_DATE_TIME

#include <soci/odbc/soci-odbc.h>
#ifndef _WIN32
#include <soci/postgresql/soci-postgresql.h>
#endif
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
