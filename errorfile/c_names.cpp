// The names C, C++ and the standard headers give a meaning of their own,
// gathered from the standards (C89 to C23, C++98 to C++23) and from what
// glibc 2.36's and libstdc++ 12's headers define, declare and expand to when
// a program includes <stdio.h>, <errno.h>, <assert.h>, <stdlib.h> or
// <stdint.h> in any of gcc's C and C++ modes (-std=c89 to c2x, gnu17 with
// _GNU_SOURCE, c++98 to c++20). Blank-separated words, one group a source.
#include "errorfile/c_names.h"

#include <unordered_set>

namespace {

constexpr std::string_view Groups[] = {
    // C89's keywords, C99's and C23's (_Bool and the other underscored ones
    // fall under the reserved forms), and the preprocessor's defined.
    "alignas alignof auto bool break case char const constexpr continue default defined do "
    "double else enum extern false float for goto if inline int long nullptr register restrict "
    "return short signed sizeof static static_assert struct switch thread_local true typedef "
    "typeof typeof_unqual union unsigned void volatile while ",
    // C++20's keywords and alternative tokens, asm (GNU C's too), and the
    // identifiers C++ gives a meaning in some places.
    "and and_eq asm bitand bitor catch char16_t char32_t char8_t class co_await co_return "
    "co_yield compl concept const_cast consteval constinit decltype delete dynamic_cast "
    "explicit export final friend import module mutable namespace new noexcept not not_eq "
    "operator or or_eq override private protected public reinterpret_cast requires static_cast "
    "template this throw try typeid typename using virtual wchar_t xor xor_eq ",
    // The standard attributes of C23 and C++23, which C++ forbids as macro
    // names.
    "assume carries_dependency deprecated fallthrough likely maybe_unused no_unique_address "
    "nodiscard noreturn reproducible unlikely unsequenced ",
    // What gcc defines itself in its GNU modes, on x86-64 and x86.
    "i386 linux unix ",
    // <assert.h>: its macros, glibc's assert_perror, and NDEBUG, which a
    // program defines to turn assert off.
    "NDEBUG assert assert_perror ",
    // <errno.h>: every E macro glibc defines, errno, C11's errno_t and glibc's
    // additions.
    "E2BIG EACCES EADDRINUSE EADDRNOTAVAIL EADV EAFNOSUPPORT EAGAIN EALREADY EBADE EBADF EBADFD "
    "EBADMSG EBADR EBADRQC EBADSLT EBFONT EBUSY ECANCELED ECHILD ECHRNG ECOMM ECONNABORTED "
    "ECONNREFUSED ECONNRESET EDEADLK EDEADLOCK EDESTADDRREQ EDOM EDOTDOT EDQUOT EEXIST EFAULT "
    "EFBIG EHOSTDOWN EHOSTUNREACH EHWPOISON EIDRM EILSEQ EINPROGRESS EINTR EINVAL EIO EISCONN "
    "EISDIR EISNAM EKEYEXPIRED EKEYREJECTED EKEYREVOKED EL2HLT EL2NSYNC EL3HLT EL3RST ELIBACC "
    "ELIBBAD ELIBEXEC ELIBMAX ELIBSCN ELNRNG ELOOP EMEDIUMTYPE EMFILE EMLINK EMSGSIZE EMULTIHOP "
    "ENAMETOOLONG ENAVAIL ENETDOWN ENETRESET ENETUNREACH ENFILE ENOANO ENOBUFS ENOCSI ENODATA "
    "ENODEV ENOENT ENOEXEC ENOKEY ENOLCK ENOLINK ENOMEDIUM ENOMEM ENOMSG ENONET ENOPKG "
    "ENOPROTOOPT ENOSPC ENOSR ENOSTR ENOSYS ENOTBLK ENOTCONN ENOTDIR ENOTEMPTY ENOTNAM "
    "ENOTRECOVERABLE ENOTSOCK ENOTSUP ENOTTY ENOTUNIQ ENXIO EOPNOTSUPP EOVERFLOW EOWNERDEAD "
    "EPERM EPFNOSUPPORT EPIPE EPROTO EPROTONOSUPPORT EPROTOTYPE ERANGE EREMCHG EREMOTE "
    "EREMOTEIO ERESTART ERFKILL EROFS ESHUTDOWN ESOCKTNOSUPPORT ESPIPE ESRCH ESRMNT ESTALE "
    "ESTRPIPE ETIME ETIMEDOUT ETOOMANYREFS ETXTBSY EUCLEAN EUNATCH EUSERS EWOULDBLOCK EXDEV "
    "EXFULL errno errno_t error_t program_invocation_name program_invocation_short_name ",
    // <stdint.h>: its types, limits, widths and constant macros, and C11's
    // RSIZE_MAX.
    "INT16_C INT16_MAX INT16_MIN INT16_WIDTH INT32_C INT32_MAX INT32_MIN INT32_WIDTH INT64_C "
    "INT64_MAX INT64_MIN INT64_WIDTH INT8_C INT8_MAX INT8_MIN INT8_WIDTH INTMAX_C INTMAX_MAX "
    "INTMAX_MIN INTMAX_WIDTH INTPTR_MAX INTPTR_MIN INTPTR_WIDTH INT_FAST16_MAX INT_FAST16_MIN "
    "INT_FAST16_WIDTH INT_FAST32_MAX INT_FAST32_MIN INT_FAST32_WIDTH INT_FAST64_MAX "
    "INT_FAST64_MIN INT_FAST64_WIDTH INT_FAST8_MAX INT_FAST8_MIN INT_FAST8_WIDTH "
    "INT_LEAST16_MAX INT_LEAST16_MIN INT_LEAST16_WIDTH INT_LEAST32_MAX INT_LEAST32_MIN "
    "INT_LEAST32_WIDTH INT_LEAST64_MAX INT_LEAST64_MIN INT_LEAST64_WIDTH INT_LEAST8_MAX "
    "INT_LEAST8_MIN INT_LEAST8_WIDTH PTRDIFF_MAX PTRDIFF_MIN PTRDIFF_WIDTH RSIZE_MAX "
    "SIG_ATOMIC_MAX SIG_ATOMIC_MIN SIG_ATOMIC_WIDTH SIZE_MAX SIZE_WIDTH UINT16_C UINT16_MAX "
    "UINT16_WIDTH UINT32_C UINT32_MAX UINT32_WIDTH UINT64_C UINT64_MAX UINT64_WIDTH UINT8_C "
    "UINT8_MAX UINT8_WIDTH UINTMAX_C UINTMAX_MAX UINTMAX_WIDTH UINTPTR_MAX UINTPTR_WIDTH "
    "UINT_FAST16_MAX UINT_FAST16_WIDTH UINT_FAST32_MAX UINT_FAST32_WIDTH UINT_FAST64_MAX "
    "UINT_FAST64_WIDTH UINT_FAST8_MAX UINT_FAST8_WIDTH UINT_LEAST16_MAX UINT_LEAST16_WIDTH "
    "UINT_LEAST32_MAX UINT_LEAST32_WIDTH UINT_LEAST64_MAX UINT_LEAST64_WIDTH UINT_LEAST8_MAX "
    "UINT_LEAST8_WIDTH WCHAR_MAX WCHAR_MIN WCHAR_WIDTH WINT_MAX WINT_MIN WINT_WIDTH int16_t "
    "int32_t int64_t int8_t int_fast16_t int_fast32_t int_fast64_t int_fast8_t int_least16_t "
    "int_least32_t int_least64_t int_least8_t intmax_t intptr_t uint16_t uint32_t uint64_t "
    "uint8_t uint_fast16_t uint_fast32_t uint_fast64_t uint_fast8_t uint_least16_t "
    "uint_least32_t uint_least64_t uint_least8_t uintmax_t uintptr_t ",
    // <stdio.h>, with what glibc's declares in its GNU and POSIX modes, the
    // interfaces of C11's Annex K, and WINNT, which gcc's <stdarg.h> (included
    // by it) tests.
    "BUFSIZ EOF FILE FILENAME_MAX FOPEN_MAX L_ctermid L_cuserid L_tmpnam L_tmpnam_s NULL "
    "P_tmpdir RENAME_EXCHANGE RENAME_NOREPLACE RENAME_WHITEOUT SEEK_CUR SEEK_DATA SEEK_END "
    "SEEK_HOLE SEEK_SET TMP_MAX TMP_MAX_S WINNT asprintf clearerr clearerr_unlocked close "
    "cookie_close_function_t cookie_io_functions_t cookie_read_function_t "
    "cookie_seek_function_t cookie_write_function_t ctermid cuserid dprintf fclose fcloseall "
    "fdopen feof feof_unlocked ferror ferror_unlocked fflush fflush_unlocked fgetc "
    "fgetc_unlocked fgetpos fgetpos64 fgets fgets_unlocked fileno fileno_unlocked flockfile "
    "fmemopen fopen fopen64 fopen_s fopencookie fpos64_t fpos_t fprintf fprintf_s fputc "
    "fputc_unlocked fputs fputs_unlocked fread fread_unlocked freopen freopen64 freopen_s "
    "fscanf fscanf_s fseek fseeko fseeko64 fsetpos fsetpos64 ftell ftello ftello64 ftrylockfile "
    "funlockfile fwrite fwrite_unlocked getc getc_unlocked getchar getchar_unlocked getdelim "
    "getline gets gets_s getw obstack obstack_printf obstack_vprintf off64_t off_t "
    "open_memstream pclose perror popen printf printf_s putc putc_unlocked putchar "
    "putchar_unlocked puts putw read remove rename renameat renameat2 rewind rsize_t scanf "
    "scanf_s seek setbuf setbuffer setlinebuf setvbuf size_t snprintf snprintf_s sprintf "
    "sprintf_s sscanf sscanf_s ssize_t stderr stdin stdout tempnam tmpfile tmpfile64 tmpfile_s "
    "tmpnam tmpnam_r tmpnam_s ungetc va_list vasprintf vdprintf vfprintf vfprintf_s vfscanf "
    "vfscanf_s vprintf vprintf_s vscanf vscanf_s vsnprintf vsnprintf_s vsprintf vsprintf_s "
    "vsscanf vsscanf_s write ",
    // <stdlib.h>, with what glibc's declares and defines in its GNU and POSIX
    // modes (<sys/types.h>, <sys/select.h>, <endian.h>, <alloca.h>, the wait
    // macros, the members of its structures), what libstdc++'s <stdlib.h> adds
    // in C++, C11's Annex K and C23's additions.
    "BIG_ENDIAN BYTE_ORDER EXIT_FAILURE EXIT_SUCCESS FD_CLR FD_ISSET FD_SET FD_SETSIZE FD_ZERO "
    "LITTLE_ENDIAN MB_CUR_MAX NFDBITS ONCE_FLAG_INIT PDP_ENDIAN RAND_MAX WCONTINUED WEXITED "
    "WEXITSTATUS WIFCONTINUED WIFEXITED WIFSIGNALED WIFSTOPPED WNOHANG WNOWAIT WSTOPPED "
    "WSTOPSIG WTERMSIG WUNTRACED a64l abort abort_handler_s abs aligned_alloc alloca arc4random "
    "arc4random_buf arc4random_uniform at_quick_exit atexit atof atoi atol atoll be16toh "
    "be32toh be64toh blkcnt64_t blkcnt_t blksize_t bsearch bsearch_s caddr_t call_once calloc "
    "canonicalize_file_name clearenv clock_t clockid_t comparison_fn_t constraint_handler_t "
    "daddr_t dev_t div div_t drand48 drand48_data drand48_r ecvt ecvt_r end_ptr erand48 "
    "erand48_r exit fcvt fcvt_r fd_mask fd_set fds_bits fptr free free_aligned_sized free_sized "
    "fsblkcnt64_t fsblkcnt_t fsfilcnt64_t fsfilcnt_t fsid_t gcvt getenv getenv_s getloadavg "
    "getpt getsubopt gid_t grantpt htobe16 htobe32 htobe64 htole16 htole32 htole64 id_t "
    "ignore_handler_s initstate initstate_r ino64_t ino_t jrand48 jrand48_r key_t l64a labs "
    "lcong48 lcong48_r ldiv ldiv_t le16toh le32toh le64toh llabs lldiv lldiv_t locale_t loff_t "
    "lrand48 lrand48_r m malloc mblen mbstowcs mbstowcs_s mbtowc memalignment mkdtemp mkostemp "
    "mkostemp64 mkostemps mkostemps64 mkstemp mkstemp64 mkstemps mkstemps64 mktemp mode_t "
    "mrand48 mrand48_r nlink_t nrand48 nrand48_r nullptr_t on_exit once_flag pid_t "
    "posix_memalign posix_openpt pselect pthread_attr_t pthread_barrier_t pthread_barrierattr_t "
    "pthread_cond_t pthread_condattr_t pthread_key_t pthread_mutex_t pthread_mutexattr_t "
    "pthread_once_t pthread_rwlock_t pthread_rwlockattr_t pthread_self pthread_spinlock_t "
    "pthread_t ptrdiff_t ptsname ptsname_r putenv qecvt qecvt_r qfcvt qfcvt_r qgcvt qsort "
    "qsort_r qsort_s quad_t quick_exit quot rand rand_deg rand_r rand_sep rand_type random "
    "random_data random_r realloc reallocarray realpath register_t rem rpmatch rptr "
    "secure_getenv seed48 seed48_r select set_constraint_handler_s setenv setstate setstate_r "
    "sigset_t srand srand48 srand48_r srandom srandom_r state std strfromd strfromf strfromf128 "
    "strfromf32 strfromf32x strfromf64 strfromf64x strfroml strtod strtod_l strtof strtof128 "
    "strtof128_l strtof32 strtof32_l strtof32x strtof32x_l strtof64 strtof64_l strtof64x "
    "strtof64x_l strtof_l strtol strtol_l strtold strtold_l strtoll strtoll_l strtoq strtoul "
    "strtoul_l strtoull strtoull_l strtouq suseconds_t system terminate time_t timer_t timespec "
    "timeval tv_nsec tv_sec tv_usec u_char u_int u_int16_t u_int32_t u_int64_t u_int8_t u_long "
    "u_quad_t u_short uid_t uint ulong unlockpt unsetenv useconds_t ushort valloc wcstombs "
    "wcstombs_s wctomb wctomb_s ",
};

}  // namespace

bool IsReservedInC(std::string_view identifier) {
  // A leading underscore is the implementation's wherever a header's macro
  // could reach, and C++ takes every name with two in a row.
  if (identifier.starts_with('_') || identifier.find("__") != std::string_view::npos) return true;
  static const std::unordered_set<std::string_view> Names = [] {
    std::unordered_set<std::string_view> names;
    for (const std::string_view group : Groups) {
      std::size_t start = 0;
      while (start < group.size()) {
        std::size_t end = group.find(' ', start);
        if (end == std::string_view::npos) end = group.size();
        if (end > start) names.insert(group.substr(start, end - start));
        start = end + 1;
      }
    }
    return names;
  }();
  return Names.count(identifier) != 0;
}
