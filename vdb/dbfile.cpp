// Database files: handles, the initial image, the temporary database and the
// page layer. The file layout is described in vdb/dbfile.h.
//
// Files are opened through the runtime's sys_fopen without a stream buffer;
// pages are read and written at their positions (one system call each, no
// seek) through the foundation's checked reads and writes. Every
// read checks that it got all its bytes and every position taken from the file
// is checked before it is used, so a damaged file gives code 18 rather than
// garbage; every write, flush and sync is checked, so a full disk gives code 51
// rather than a page that was never written.
#include "vdb/dbfile.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/filelock.h"

#include "vdb/engine.h"
#include "vdb/front_pool.h"
#include "vdb/journal.h"
#include "vdb/values.h"
#include "vdb/vdb_services.h"
#include "vdb/vdb_types.h"

namespace {

constexpr uint8_t kMagic[4] = {'V', 'D', 'B', ' '};
constexpr int kHeaderPageSize = 10;  // header word holding the page size
constexpr int kHeaderCheckBytes = 12;

// The catalog tables and their columns, as the initial image writes them.
struct CatalogColumn {
    const char* table;
    const char* column;
    int type;
    int length;
};
constexpr CatalogColumn kCatalogColumns[] = {
    {"systabs", "tname", VDB_TYPE_CHAR, 32},       {"systabs", "ttype", VDB_TYPE_SMALLINT, 2},
    {"systabs", "ncols", VDB_TYPE_SMALLINT, 2},    {"systabs", "seek", VDB_TYPE_INTEGER, 4},
    {"syscols", "tname", VDB_TYPE_CHAR, 32},       {"syscols", "cname", VDB_TYPE_CHAR, 32},
    {"syscols", "ctype", VDB_TYPE_SMALLINT, 2},    {"syscols", "length", VDB_TYPE_SMALLINT, 2},
    {"syskeys", "tname", VDB_TYPE_CHAR, 32},       {"syskeys", "keyno", VDB_TYPE_INTEGER, 4},
    {"syskeys", "resolved", VDB_TYPE_CHAR, 1},     {"syskeys", "hasreflist", VDB_TYPE_CHAR, 1},
    {"syskeys", "rtname", VDB_TYPE_CHAR, 32},      {"syskeys", "keytype", VDB_TYPE_CHAR, 1},
    {"syskeycols", "tname", VDB_TYPE_CHAR, 32},    {"syskeycols", "keyno", VDB_TYPE_INTEGER, 4},
    {"syskeycols", "position", VDB_TYPE_INTEGER, 4}, {"syskeycols", "cname", VDB_TYPE_CHAR, 32},
    {"sysrkeycols", "tname", VDB_TYPE_CHAR, 32},   {"sysrkeycols", "keyno", VDB_TYPE_INTEGER, 4},
    {"sysrkeycols", "position", VDB_TYPE_INTEGER, 4}, {"sysrkeycols", "cname", VDB_TYPE_CHAR, 32},
};
constexpr int kSyscolsOnFirstPage = 13;

struct CatalogTable {
    const char* name;
    int ncols;
    int32_t seek;
};
constexpr CatalogTable kCatalogTables[] = {
    {"systabs", 4, VDB_SYSTABS_FIRST}, {"syscols", 4, VDB_SYSCOLS_FIRST},
    {"syskeys", 6, 0}, {"syskeycols", 4, 0}, {"sysrkeycols", 4, 0},
};

// The three pages of a new database.
void build_initial_image(uint8_t* image) {
    std::memset(image, 0, VDB_INITIAL_SIZE);
    std::memcpy(image, kMagic, sizeof kMagic);
    vdb_put_i16(image + 4, 1);
    vdb_put_i16(image + 6, 1);
    vdb_put_i16(image + 8, 0);
    vdb_put_i16(image + kHeaderPageSize, VDB_PAGE_SIZE);
    vdb_put_i32(image + VDB_HEADER_FREE_LIST, 0);
    vdb_put_i32(image + 16, VDB_SYSTABS_FIRST);

    uint8_t* systabs = image + VDB_SYSTABS_FIRST;
    vdb_put_i32(systabs, 0);
    vdb_put_i16(systabs + 4, static_cast<int>(std::size(kCatalogTables)));
    for (size_t i = 0; i < std::size(kCatalogTables); i++) {
        uint8_t* row = systabs + VDB_PAGE_HEADER + VDB_SYSTABS_ROW * i;
        vdb_put_name(row + 1, kCatalogTables[i].name);
        vdb_put_i16(row + VDB_SYSTABS_TTYPE, 0);
        vdb_put_i16(row + VDB_SYSTABS_NCOLS, kCatalogTables[i].ncols);
        vdb_put_i32(row + VDB_SYSTABS_SEEK, kCatalogTables[i].seek);
    }

    constexpr int total = static_cast<int>(std::size(kCatalogColumns));
    vdb_put_i32(image + VDB_SYSCOLS_FIRST, 2 * VDB_PAGE_SIZE);
    vdb_put_i16(image + VDB_SYSCOLS_FIRST + 4, kSyscolsOnFirstPage);
    vdb_put_i32(image + 2 * VDB_PAGE_SIZE, 0);
    vdb_put_i16(image + 2 * VDB_PAGE_SIZE + 4, total - kSyscolsOnFirstPage);
    for (int k = 0; k < total; k++) {
        int page = k < kSyscolsOnFirstPage ? VDB_SYSCOLS_FIRST : 2 * VDB_PAGE_SIZE;
        int slot = k < kSyscolsOnFirstPage ? k : k - kSyscolsOnFirstPage;
        uint8_t* row = image + page + VDB_PAGE_HEADER + VDB_SYSCOLS_ROW * slot;
        vdb_put_name(row + 1, kCatalogColumns[k].table);
        vdb_put_name(row + VDB_SYSCOLS_CNAME, kCatalogColumns[k].column);
        vdb_put_i16(row + VDB_SYSCOLS_CTYPE, kCatalogColumns[k].type);
        vdb_put_i16(row + VDB_SYSCOLS_LENGTH, kCatalogColumns[k].length);
    }
}

int write_initial_image(FILE* stream) {
    static uint8_t image[VDB_INITIAL_SIZE];
    build_initial_image(image);
    if (vdb_write_at(stream, 0, image, sizeof image) != 0) return -1;
    return os_flush(stream) == 0 ? 0 : vdb_io_failed(stream);
}

// dir + name in a new block, as the file system names it: "$SMBASE"
// expanded and backslashes turned into slashes, as sys_fopen does, so that
// the engine's other file calls (creating the file, its journals, looking at
// it, removing it) reach the file that sys_fopen opens, and two spellings of
// one name are one open database. Null with code 1.
char* build_path(const char* name, const char* dir) {
    if (name == nullptr) name = "";
    if (dir == nullptr) dir = "";
    size_t dn = std::strlen(dir);
    size_t nn = std::strlen(name);
    auto* path = static_cast<char*>(sm_fmalloc(dn + nn + 1));
    if (path == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return nullptr;
    }
    std::memcpy(path, dir, dn);
    std::memcpy(path + dn, name, nn + 1);
    if (*path == '\0') return path;
    const char* native = sys_expand_base(path);
    if (native != nullptr && std::strcmp(native, path) == 0) return path;
    char* copy = native != nullptr ? static_cast<char*>(sm_fmalloc(std::strlen(native) + 1)) : nullptr;
    sm_ffree(path);
    if (copy == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return nullptr;
    }
    std::memcpy(copy, native, std::strlen(native) + 1);
    return copy;
}

VdbDatabase* new_handle(const char* name, const char* dir) {
    auto* db = static_cast<VdbDatabase*>(sm_fmalloc(sizeof(VdbDatabase)));
    if (db == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return nullptr;
    }
    std::memset(db, 0, sizeof *db);
    db->path = build_path(name, dir);
    if (db->path == nullptr) {
        sm_ffree(db);
        return nullptr;
    }
    return db;
}

void free_handle(VdbDatabase* db) {
    sm_ffree(db->held);
    sm_ffree(db->path);
    sm_ffree(db);
}

// The magic and the page size of an opened file; -1 with code 18.
int check_header(FILE* stream) {
    uint8_t header[kHeaderCheckBytes];
    if (vdb_read_at(stream, 0, header, sizeof header) != 0) return -1;
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0 ||
        vdb_get_i16(header + kHeaderPageSize) != VDB_PAGE_SIZE) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    return 0;
}

// The temporary database: sm_tmpnam reserves its name with an empty file, in
// whose place the database is made afresh, private, never through a link
// planted at the name (os_create_fresh). Only this
// process uses it, through its open stream, so its name goes at once: a
// process killed outright (kill -9, the out-of-memory killer) leaves nothing
// behind. With VDB_DEBUG set the file keeps its name for a look after the run.
int create_temp_database() {
    const char* name = sm_tmpnam();
    if (name == nullptr) return -1;
    VdbDatabase* db = new_handle(name, nullptr);
    if (db == nullptr) return -1;
    db->stream = os_create_fresh(db->path, nullptr, false);
    db->journal_end = -1;
    // Unbuffered like every database file: its pages are read and written at
    // their positions, past any stream buffer.
    if (db->stream == nullptr || os_stream_unbuffered(db->stream) != 0 ||
        write_initial_image(db->stream) != 0) {
        if (db->stream != nullptr) sys_fclose(db->stream);
        std::remove(db->path);
        free_handle(db);
        return -1;
    }
    if (std::getenv("VDB_DEBUG") == nullptr) std::remove(db->path);
    vdb_engine.temp_db = db;
    vdb_cache_add_stream(db->stream);
    return 0;
}

// The engine code of a failed write from errno.
int io_code(int err) {
    return err == ENOSPC || err == EDQUOT || err == EFBIG ? VDB_E_DISK_FULL : VDB_E_IO;
}

// ---- Page cache ---------------------------------------------------------------
//
// Copies of the file's 1024-byte blocks, so that a block read again costs no
// system call. It mirrors the file and nothing else: every write of the
// engine to a cached file goes through vdb_pwrite or vdb_write_at, which
// change the copies too; a cut file, a closed stream and a file another
// process has changed (seen when a lock is taken) lose theirs. Only the
// files of databases whose changes this process sees that way are cached:
// the temporary database and databases with locks between processes. The
// least recently used block goes when the cache is full.

struct CacheFrame {
    FILE* stream;
    long block;
    CacheFrame* newer;
    CacheFrame* older;
    uint8_t bytes[VDB_PAGE_SIZE];
};

// A write transaction's private copy of a block lives in a frame's memory too,
// so that a cached block the transaction changes moves into its copy as it
// stands, without an allocation or a copy of its bytes.
// Frames come from regions of memory kept for them, and a frame let go goes
// back on a list for the next one (the regions stay until the process ends:
// the memory of the most frames ever held at once). A region's memory is
// made present when it is mapped, with one call: a large transaction or scan
// would otherwise take a fault for every 4 KiB of its frames, which in a
// virtual machine cost more than the rest of reading and changing the pages.
// The first region is small, for the few frames of a short piece of work.
class FrameArena {
public:
    // A frame's memory, or null when memory runs out.
    CacheFrame* take() {
        if (free_ != nullptr) {
            Free* f = free_;
            free_ = f->next;
            return reinterpret_cast<CacheFrame*>(f);
        }
        if (left_ < sizeof(CacheFrame) && !grow()) return nullptr;
        auto* f = reinterpret_cast<CacheFrame*>(next_);
        next_ += sizeof(CacheFrame);
        left_ -= sizeof(CacheFrame);
        return f;
    }
    void give(CacheFrame* f) {
        if (f == nullptr) return;
        auto* n = reinterpret_cast<Free*>(f);
        n->next = free_;
        free_ = n;
    }

private:
    struct Free {
        Free* next;
    };
    static constexpr size_t kFirst = 64 * 1024;
    static constexpr size_t kRegion = 256 * 1024;

    // (What the last region had left is less than a frame.)
    bool grow() {
        const size_t size = grown_ ? kRegion : kFirst;
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED) return false;
        next_ = static_cast<uint8_t*>(p);
        left_ = size;
        grown_ = true;
        return true;
    }

    Free* free_ = nullptr;
    uint8_t* next_ = nullptr;
    size_t left_ = 0;
    bool grown_ = false;
};

FrameArena g_frames;

}  // namespace

void* vdb_present_alloc(size_t size) {
    if (size == 0) return nullptr;
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void vdb_present_free(void* block, size_t size) {
    if (block != nullptr) munmap(block, size);
}

namespace {

struct FrameFree {
    void operator()(CacheFrame* f) const { g_frames.give(f); }
};
using BlockCopy = std::unique_ptr<CacheFrame, FrameFree>;

// The frames by file and block: open addressing with linear probing over
// twice as many slots as the cache has frames, so it never fills.
class FrameTable {
public:
    void size_for(size_t frames) {
        size_t n = 16;
        while (n < frames * 2) n <<= 1;
        slots_.assign(n, nullptr);
        count_ = 0;
    }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    CacheFrame* find(FILE* stream, long block) const {
        if (slots_.empty()) return nullptr;
        for (size_t i = home(stream, block);; i = next(i)) {
            CacheFrame* f = slots_[i];
            if (f == nullptr) return nullptr;
            if (f->stream == stream && f->block == block) return f;
        }
    }
    // Adds a frame whose block is not in the table.
    void insert(CacheFrame* f) {
        size_t i = home(f->stream, f->block);
        while (slots_[i] != nullptr) i = next(i);
        slots_[i] = f;
        ++count_;
    }
    // Takes a frame out, moving back the frames after it that would no
    // longer be found.
    void erase(const CacheFrame* f) {
        size_t i = home(f->stream, f->block);
        while (slots_[i] != f) i = next(i);
        slots_[i] = nullptr;
        --count_;
        for (size_t j = next(i); slots_[j] != nullptr; j = next(j)) {
            size_t h = home(slots_[j]->stream, slots_[j]->block);
            // j's frame may move to i unless its home lies cyclically in (i, j].
            bool stays = i <= j ? (h > i && h <= j) : (h > i || h <= j);
            if (stays) continue;
            slots_[i] = slots_[j];
            slots_[j] = nullptr;
            i = j;
        }
    }

private:
    size_t home(FILE* stream, long block) const {
        uint64_t key = reinterpret_cast<uintptr_t>(stream) ^ (static_cast<uint64_t>(block) * 0x9e3779b97f4a7c15ULL);
        key ^= key >> 29;
        return static_cast<size_t>(key) & (slots_.size() - 1);
    }
    size_t next(size_t i) const { return (i + 1) & (slots_.size() - 1); }

    std::vector<CacheFrame*> slots_;
    size_t count_ = 0;
};

// Blocks the write transactions of this process keep as private copies.
size_t g_private_blocks = 0;

// Runs of reads in file order the page cache keeps, and of one file.
constexpr size_t kLastReads = 4;
constexpr size_t kRunsPerFile = 2;

struct PageCache {
    FrameTable frames;
    std::vector<FILE*> streams;  // the files cached
    CacheFrame* newest = nullptr;
    CacheFrame* oldest = nullptr;
    size_t capacity = 0;
    bool sized = false;
    // The block last read from each of the files read lately: a statement
    // may read two files by turns (a query's rows from the database while
    // they go into the temporary database, a table copied into a new one),
    // and a block that follows its own file's last one starts a read ahead.
    // Each has its own read-ahead window (below).
    struct LastRead {
        FILE* stream = nullptr;
        long block = -1;
        long window_first = 0;  // the blocks its window holds
        long window_count = 0;
        long run_first = -1;  // where the reads in file order from block on began
        long run_blocks = 0;  // blocks read since
        bool again = false;   // a run began inside one read before it
        uint64_t used = 0;    // when it was read last (reads counts)
        long before = 0;      // blocks of the longest run read before that this one began inside
    };
    LastRead last_reads[kLastReads];
    size_t last_next = 0;  // the entry a new run takes
    uint64_t reads = 0;    // reads through the entries
};

// The entry of the run of reads in file order that a read of block
// continues (*sequential set), else the entry a new run of the file takes.
// Two scans of one file read by turns (a join reading its outer side along
// with the inner side it indexes) keep a run each, so that neither breaks
// the other's: a file has up to kRunsPerFile entries, a new run taking the
// one of them read least lately. A new run that begins inside a run read
// before, or in a file whose blocks were already read again, is read again.
PageCache::LastRead& last_read_of(PageCache& c, FILE* stream, long block, bool* sequential) {
    *sequential = false;
    bool again = false;
    long longest = 0;
    size_t runs = 0;
    PageCache::LastRead* oldest = nullptr;
    bool oldest_inside = false;
    for (PageCache::LastRead& r : c.last_reads) {
        if (r.stream != stream) continue;
        if (r.block >= 0 && block == r.block + VDB_PAGE_SIZE) {
            *sequential = true;
            r.used = ++c.reads;
            return r;
        }
        if (r.again || (block >= r.run_first && block <= r.block)) again = true;
        if (block >= r.run_first && block <= r.block) longest = std::max(longest, std::max(r.run_blocks, r.before));
        ++runs;
        // A run that begins inside another leaves that one its window and
        // its place (a scan that goes back to read some of its blocks again
        // goes on past them through its window), unless it has no other.
        const bool inside = block >= r.run_first && block <= r.block;
        if (oldest == nullptr || (oldest_inside && !inside) || (inside == oldest_inside && r.used < oldest->used)) {
            oldest = &r;
            oldest_inside = inside;
        }
    }
    PageCache::LastRead* r = oldest;
    if (runs < kRunsPerFile) {
        r = &c.last_reads[c.last_next];
        c.last_next = (c.last_next + 1) % kLastReads;
        *r = PageCache::LastRead{stream, -1};
    }
    r->again = again;
    r->before = longest;
    r->used = ++c.reads;
    return *r;
}

PageCache& page_cache() {
    static PageCache cache;
    if (!cache.sized) {
        cache.capacity = static_cast<size_t>(vdb_cache_pages());
        cache.frames.size_for(cache.capacity);
        cache.sized = true;
    }
    return cache;
}

bool is_cached_stream(FILE* stream) {
    PageCache& c = page_cache();
    return c.capacity > 0 && std::find(c.streams.begin(), c.streams.end(), stream) != c.streams.end();
}

void unlink_frame(PageCache& c, CacheFrame* f) {
    (f->newer != nullptr ? f->newer->older : c.newest) = f->older;
    (f->older != nullptr ? f->older->newer : c.oldest) = f->newer;
    f->newer = f->older = nullptr;
}

void link_newest(PageCache& c, CacheFrame* f) {
    f->older = c.newest;
    f->newer = nullptr;
    if (c.newest != nullptr) c.newest->newer = f;
    c.newest = f;
    if (c.oldest == nullptr) c.oldest = f;
}

CacheFrame* find_frame(FILE* stream, long block) {
    PageCache& c = page_cache();
    return c.frames.find(stream, block);
}

// The frames the cache may hold: the private copies of changed pages take
// their room, up to three quarters of it, while they last (they answer the
// reads of their blocks; both at their limits took twice the memory).
size_t frames_room(const PageCache& c) { return c.capacity - std::min(g_private_blocks, c.capacity / 4 * 3); }

// A frame for a block: a free one, or the least recently used one emptied
// (those past the cache's room freed).
// Null when memory runs out.
CacheFrame* take_frame(PageCache& c) {
    const size_t room = frames_room(c);
    while (c.frames.size() >= room && c.oldest != nullptr) {
        CacheFrame* f = c.oldest;
        unlink_frame(c, f);
        c.frames.erase(f);
        if (c.frames.size() < room) return f;
        g_frames.give(f);
    }
    return g_frames.take();
}

// Blocks read at once when a block is not cached: chains are mostly laid out
// in file order, so a scan finds its next pages read already.
constexpr long kReadAhead = 16;

// A scan that goes on reading in file order once the frames are full would
// only pass its blocks through them, each pushing out a block the cache may
// still be asked for: its runs go into one buffer instead, the read-ahead
// window, which answers the reads of its blocks until the next run takes its
// place (and changes as the file does, as the frames do). Each file read
// lately has a window of its own, so that two scans by turns keep theirs. A
// table that fits the cache is still read into frames, for the scans that
// read it again.
constexpr long kWindowBlocks = 128;
// Blocks a run in file order reads into frames before the window takes over.
constexpr long kFramedRun = 128;
uint8_t g_windows[kLastReads][kWindowBlocks * VDB_PAGE_SIZE];

uint8_t* window_of(const PageCache& c, const PageCache::LastRead& r) { return g_windows[&r - c.last_reads]; }

// A window's copy of a block, or null.
uint8_t* window_block(const PageCache& c, FILE* stream, long block) {
    for (const PageCache::LastRead& r : c.last_reads) {
        if (r.stream == stream && block >= r.window_first && block < r.window_first + r.window_count * VDB_PAGE_SIZE) {
            return window_of(c, r) + (block - r.window_first);
        }
    }
    return nullptr;
}

// The bytes of a block, from a frame or the window, or read from the file
// when it is not cached (with the blocks after it that are not cached either,
// in the same read); null when the file does not hold the whole block (its
// end) or memory runs out. They stay valid until the next call.
const uint8_t* load_block(FILE* stream, long block) {
    PageCache& c = page_cache();
    if (const uint8_t* bytes = window_block(c, stream, block); bytes != nullptr) return bytes;
    if (CacheFrame* f = find_frame(stream, block); f != nullptr) {
        if (f != c.newest) {
            unlink_frame(c, f);
            link_newest(c, f);
        }
        return f->bytes;
    }
    // Only a block that follows the last one read from the file starts a
    // read ahead: pages read in another order (rows of a sorted scan) are
    // read one at a time.
    // Blocks of a run before read again (a table scanned once more, rows
    // fetched by their places): the file's blocks are wanted more than
    // once, and keep going into frames.
    bool sequential = false;
    PageCache::LastRead& last = last_read_of(c, stream, block, &sequential);
    if (!sequential) {
        last.run_first = block;
        last.run_blocks = 0;
    }
    // A long run in file order that nothing read before goes through the
    // window once it passes kFramedRun blocks: a table read once would
    // otherwise fill every frame (fresh memory the rows are then read from)
    // with blocks nobody asks for again.
    // So does a run read again whose run before passed the frames: a table
    // larger than the cache, read in turn, would push out each of its blocks
    // before it is asked for again, and only fill the cache.
    const bool once = (!last.again || last.before >= static_cast<long>(frames_room(c))) && last.run_blocks >= kFramedRun;
    if (sequential && (once || c.frames.size() >= frames_room(c))) {
        last.window_count = 0;
        uint8_t* window = window_of(c, last);
        const long got = os_pread(stream, block, window, kWindowBlocks * VDB_PAGE_SIZE);
        if (got < VDB_PAGE_SIZE) return nullptr;
        last.window_first = block;
        last.window_count = got / VDB_PAGE_SIZE;
        last.block = block + (last.window_count - 1) * VDB_PAGE_SIZE;
        last.run_blocks += last.window_count;
        return window;
    }
    long count = 1;
    while (sequential && count < kReadAhead && static_cast<size_t>(count) < frames_room(c) &&
           find_frame(stream, block + count * VDB_PAGE_SIZE) == nullptr) {
        ++count;
    }
    static uint8_t bytes[kReadAhead * VDB_PAGE_SIZE];
    long got = os_pread(stream, block, bytes, static_cast<size_t>(count * VDB_PAGE_SIZE));
    if (got < VDB_PAGE_SIZE) return nullptr;
    count = got / VDB_PAGE_SIZE;
    last.block = block + (count - 1) * VDB_PAGE_SIZE;
    last.run_blocks += count;
    // The later blocks first, so that the block asked for is the newest.
    CacheFrame* wanted = nullptr;
    for (long i = count - 1; i >= 0; --i) {
        CacheFrame* f = take_frame(c);
        if (f == nullptr) return nullptr;
        f->stream = stream;
        f->block = block + i * VDB_PAGE_SIZE;
        std::memcpy(f->bytes, bytes + i * VDB_PAGE_SIZE, VDB_PAGE_SIZE);
        c.frames.insert(f);
        link_newest(c, f);
        if (i == 0) wanted = f;
    }
    return wanted != nullptr ? wanted->bytes : nullptr;
}

// A frame for a new private copy of a block. The private copies take the
// cache's room (frames_room): while the cache holds more frames than its
// room leaves, its least recently used frame is handed over instead of new
// memory, so that the two together stay within the cache's size, where a
// cache filled by a scan kept every frame beside the copies. Null when
// memory runs out.
CacheFrame* private_frame() {
    PageCache& c = page_cache();
    const size_t room = c.capacity - std::min(g_private_blocks + 1, c.capacity / 4 * 3);
    if (c.frames.size() > room && c.oldest != nullptr) {
        CacheFrame* f = c.oldest;
        unlink_frame(c, f);
        c.frames.erase(f);
        return f;
    }
    return g_frames.take();
}

// Takes a block's cached copy out of the cache and hands it over (a frame of
// its own made from the window's copy), or null.
CacheFrame* cache_take(FILE* stream, long block) {
    PageCache& c = page_cache();
    if (const uint8_t* bytes = window_block(c, stream, block); bytes != nullptr) {
        CacheFrame* copy = private_frame();
        if (copy == nullptr) return nullptr;
        copy->stream = stream;
        copy->block = block;
        std::memcpy(copy->bytes, bytes, VDB_PAGE_SIZE);
        // A frame of the block would be the same bytes: it goes too.
        if (CacheFrame* f = c.frames.empty() ? nullptr : find_frame(stream, block); f != nullptr) {
            unlink_frame(c, f);
            c.frames.erase(f);
            g_frames.give(f);
        }
        return copy;
    }
    CacheFrame* f = c.frames.empty() ? nullptr : find_frame(stream, block);
    if (f == nullptr) return nullptr;
    unlink_frame(c, f);
    c.frames.erase(f);
    return f;
}

// Brings the cached copies of the blocks a write covers up to date.
void cache_patch(FILE* stream, long position, const void* bytes, size_t n) {
    PageCache& c = page_cache();
    const auto* in = static_cast<const uint8_t*>(bytes);
    const long end = position + static_cast<long>(n);
    for (const PageCache::LastRead& r : c.last_reads) {
        if (r.stream != stream) continue;
        const long window_end = r.window_first + r.window_count * VDB_PAGE_SIZE;
        const long from = std::max(r.window_first, position);
        const long to = std::min(window_end, end);
        if (from < to) std::memcpy(window_of(c, r) + (from - r.window_first), in + (from - position), static_cast<size_t>(to - from));
    }
    if (c.frames.empty() || !is_cached_stream(stream)) return;
    for (long block = position - position % VDB_PAGE_SIZE; block < end; block += VDB_PAGE_SIZE) {
        CacheFrame* f = find_frame(stream, block);
        if (f == nullptr) continue;
        long from = std::max(block, position);
        long to = std::min(block + VDB_PAGE_SIZE, end);
        std::memcpy(f->bytes + (from - block), in + (from - position), static_cast<size_t>(to - from));
    }
}

// The open database a stream belongs to (as its file or its journal), or null.
VdbDatabase* database_of(FILE* stream) {
    for (VdbDatabase* db = vdb_engine.databases; db != nullptr; db = db->next) {
        if (db->stream == stream || db->journal == stream) return db;
    }
    return nullptr;
}

// Before a write to a database file: the journal records the process holds
// for it go to the journal first, so that the file never has a change whose
// undo is not in the journal. An undo's own writes need not wait. 0, or -1
// with the code of the failed journal write.
int journal_first(FILE* stream) {
    for (VdbDatabase* db = vdb_engine.databases; db != nullptr; db = db->next) {
        if (db->stream == stream) return db->held_length > 0 && !db->undoing ? vdb_journal_flush(db) : 0;
    }
    return 0;
}

// Drops everything this process caches of the database's pages: another
// process has changed the file since.
void drop_cached(VdbDatabase* db) {
    if (vdb_upper_hooks.forget_stale != nullptr) vdb_upper_hooks.forget_stale(db);
    vdb_cache_forget(db->stream, true);
    VdbPageBuffer* spare = vdb_engine.default_buffer;
    if (spare != nullptr && spare->stream == db->stream) vdb_page_forget(spare);
}

int busy() {
    vdb_error = VDB_E_BUSY;
    return -1;
}

// ---- Pages private to a write transaction ---------------------------------------
//
// While a connection's transaction keeps its changes to itself, every write
// of the engine to its database file lands in a copy of the block it falls
// in, and every read of the connection finds those copies first; the file
// and the page cache (which mirrors the file) stay as the last commit left
// them. The copies go to the file at commit. When they outgrow the work
// memory they move to the connection's spill file beside the database
// ("js" and the database's name), which only this connection reads: a
// block moves to its own position there (the spill file mirrors the
// database file, with holes where no block moved, so that one bit a page
// tells where a block is) and comes back into memory when it is written
// again. The spill file goes when the
// transaction ends (and, left by a process that ended, when a process opens
// the database alone); the database file and the journal never depend on it.
// Only when the spill file cannot be made does the transaction write its
// pages into the database file early, as soon as it can have the file
// without waiting (a spill into the file).

}  // namespace

struct VdbPrivatePages {
    std::unordered_map<long, BlockCopy> blocks;  // by block position
    // Per page of the file (by block / VDB_PAGE_SIZE), 1 when it was
    // allocated meanwhile.
    std::vector<bool> allocated;
    long end = 0;          // the file's length with the blocks written past it
    bool end_known = false;  // the file's length was known when they began
    size_t spill_at = 0;   // number of blocks at which a spill (or, while a
                           // spilled transaction collects, a write-out) is
                           // tried next
    // Per page of the file (by block / VDB_PAGE_SIZE), 1 once it moved out
    // to the spill file, where it lies at its own position. A block in
    // memory as well is newer there. (One bit a page: a transaction of
    // five million rows changes some 250,000 pages.)
    std::vector<bool> moved;
    FILE* spill = nullptr;   // the spill file, null until the first move
    char* spill_name = nullptr;
    bool spill_refused = false;  // the spill file could not be made

    bool was_allocated(long block) const {
        const auto page = static_cast<size_t>(block / VDB_PAGE_SIZE);
        return page < allocated.size() && allocated[page];
    }
    void mark_allocated(long block) {
        const auto page = static_cast<size_t>(block / VDB_PAGE_SIZE);
        if (page >= allocated.size()) allocated.resize(page + 1);
        allocated[page] = true;
    }
    // The block's place in the spill file (its own position), or -1.
    long place_of(long block) const {
        const auto page = static_cast<size_t>(block / VDB_PAGE_SIZE);
        return page < moved.size() && moved[page] ? block : -1;
    }
    void mark_moved(long block) {
        const auto page = static_cast<size_t>(block / VDB_PAGE_SIZE);
        if (page >= moved.size()) moved.resize(std::max(page + 1, moved.size() * 2));
        moved[page] = true;
    }
};

namespace {

int g_writers = 0;  // connections holding the writer lock: none, no look-up

// The database whose private pages a stream's writes and reads go to, or null.
VdbDatabase* private_of(FILE* stream) {
    if (g_writers == 0) return nullptr;
    for (VdbDatabase* db = vdb_engine.databases; db != nullptr; db = db->next) {
        if (db->stream == stream) return vdb_db_in_memory(db) ? db : nullptr;
    }
    return nullptr;
}

void free_private(VdbDatabase* db) {
    if (db->pages == nullptr) return;
    g_private_blocks -= std::min(g_private_blocks, db->pages->blocks.size());
    if (db->pages->spill != nullptr) {
        sys_fclose(db->pages->spill);
        std::remove(db->pages->spill_name);
    }
    sm_ffree(db->pages->spill_name);
    delete db->pages;
    db->pages = nullptr;
}

void set_writer(VdbDatabase* db, int writer) {
    if (db->writer == writer) return;
    db->writer = writer;
    g_writers += writer ? 1 : -1;
}

// Reads bytes of the file itself (through the page cache where the file is
// cached). 0, or -1 with code 18 for a short read.
int file_pread(FILE* stream, long position, void* bytes, size_t n);

// The bytes of one block of the file, zeros past its end. 0 or -1.
int read_file_block(FILE* stream, long block, uint8_t* out) {
    const long length = os_stream_length(stream);
    if (length < 0) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    std::memset(out, 0, VDB_PAGE_SIZE);
    const long n = std::min<long>(VDB_PAGE_SIZE, length - block);
    if (n <= 0) return 0;
    return file_pread(stream, block, out, static_cast<size_t>(n));
}

int spill(VdbDatabase* db);
int write_collected(VdbDatabase* db);
int move_out(VdbDatabase* db);

// A failed read or write of the spill file: code 51 or 52 (the disk), and
// the transaction can only be rolled back. -1.
int spill_failed(VdbDatabase* db) {
    vdb_io_failed(nullptr);
    if (db->io_error == 0) db->io_error = vdb_error;
    return -1;
}

// The bytes of a block as the transaction last left it outside memory: from
// the spill file when it moved out, else from the file. 0 or -1.
int read_outside_block(VdbDatabase* db, long block, uint8_t* out) {
    if (const long place = db->pages->place_of(block); place >= 0) {
        if (os_pread(db->pages->spill, place, out, VDB_PAGE_SIZE) != VDB_PAGE_SIZE) return spill_failed(db);
        return 0;
    }
    return read_file_block(db->stream, block, out);
}

// Blocks the private pages hold in memory before they move to the spill file
// (or, for the temporary database, into its file): VDB_WORK_MEMORY when it is
// set, else 1 MiB for a write transaction and 2 MiB for the temporary
// database (less than the other work's default: a transaction's pages live
// to its end, so a large one would otherwise hold 16 MiB for its whole
// length; a write transaction's pages are mostly written once, and beside
// them the page cache keeps the pages it reads).
constexpr long long kPrivatePagesDefault = 1LL << 20;
constexpr long long kHeldPagesDefault = 2LL << 20;
size_t spill_limit(const VdbDatabase* db) {
    const long long fallback = db == vdb_engine.temp_db ? kHeldPagesDefault : kPrivatePagesDefault;
    const auto bytes = static_cast<size_t>(vdb_env_number("VDB_WORK_MEMORY", fallback, 65536, 1LL << 40));
    return std::max<size_t>(bytes / VDB_PAGE_SIZE, 16);
}

int private_write(VdbDatabase* db, long position, const void* bytes, size_t n) {
    if (position < 0) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    if (db->pages == nullptr) {
        db->pages = new (std::nothrow) VdbPrivatePages;
        if (db->pages == nullptr) {
            vdb_error = VDB_E_NOMEM;
            return -1;
        }
        db->pages->end = os_stream_length(db->stream);
        db->pages->end_known = db->pages->end >= 0;
        db->pages->spill_at = spill_limit(db);
    }
    VdbPrivatePages& pages = *db->pages;
    const auto* in = static_cast<const uint8_t*>(bytes);
    const long last = position + static_cast<long>(n);
    for (long block = position - position % VDB_PAGE_SIZE; block < last; block += VDB_PAGE_SIZE) {
        BlockCopy& copy = pages.blocks[block];
        if (copy == nullptr) {
            // A write of the whole block needs nothing of the file.
            const bool whole = position <= block && last >= block + VDB_PAGE_SIZE;
            // The private copy answers every read of the block from now on:
            // the cached copy (the file's bytes) becomes it.
            copy.reset(cache_take(db->stream, block));
            const bool from_file = copy != nullptr && pages.place_of(block) < 0;
            if (copy == nullptr) copy.reset(private_frame());
            if (copy == nullptr || (!whole && !from_file && read_outside_block(db, block, copy->bytes) != 0)) {
                pages.blocks.erase(block);
                if (vdb_error == 0) vdb_error = VDB_E_NOMEM;
                return -1;
            }
            ++g_private_blocks;
        }
        const long from = std::max(block, position);
        const long to = std::min(block + VDB_PAGE_SIZE, last);
        std::memcpy(copy->bytes + (from - block), in + (from - position), static_cast<size_t>(to - from));
    }
    pages.end = std::max(pages.end, last);
    if (db != vdb_engine.temp_db && pages.blocks.size() >= pages.spill_at) {
        if (db->collecting) return write_collected(db);
        return pages.spill_refused ? spill(db) : move_out(db);
    }
    return 0;
}

int private_read(VdbDatabase* db, long position, void* bytes, size_t n) {
    if (db->pages == nullptr) return file_pread(db->stream, position, bytes, n);
    auto* out = static_cast<uint8_t*>(bytes);
    const long last = position + static_cast<long>(n);
    // (Past the pages' end only room set aside in the file since.)
    if (position < 0 || (last > db->pages->end && last > os_stream_length(db->stream))) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    for (long block = position - position % VDB_PAGE_SIZE; block < last; block += VDB_PAGE_SIZE) {
        const long from = std::max(block, position);
        const long to = std::min(block + VDB_PAGE_SIZE, last);
        auto found = db->pages->blocks.find(block);
        if (found != db->pages->blocks.end()) {
            std::memcpy(out + (from - position), found->second->bytes + (from - block), static_cast<size_t>(to - from));
        } else if (const long place = db->pages->place_of(block); place >= 0) {
            const auto length = static_cast<size_t>(to - from);
            if (os_pread(db->pages->spill, place + (from - block), out + (from - position), length) !=
                static_cast<long>(length)) {
                return spill_failed(db);
            }
        } else if (file_pread(db->stream, from, out + (from - position), static_cast<size_t>(to - from)) != 0) {
            return -1;
        }
    }
    return 0;
}

// ---- The temporary database's pages held in memory ------------------------------
//
// Only this process reads and writes the temporary database, nothing rolls it
// back, and nothing reads it after the process ends, so its file is only
// where its pages go when memory runs short. Its writes land in copies of
// their blocks (kept as a transaction's private pages are) and its reads find
// those first; a statement's small temporary tables never reach the file.
// When the copies reach the work memory's limit they are all written out
// before the next write; a write that fails leaves the copies not written
// where they are (they still answer the reads) and the write asked for not
// made, so a full disk fails a statement with code 51 and the pages read back
// stay what was last written.

// The temporary database when the stream is its file, else null.
VdbDatabase* held_of(FILE* stream) {
    VdbDatabase* temp = vdb_engine.temp_db;
    return temp != nullptr && temp->stream == stream ? temp : nullptr;
}

// Blocks written into the file with one call at most.
constexpr long kWriteRun = 64;

// Writes the held copies into the file in file order, a run of adjacent
// blocks with one call, each dropped once written. 0, or -1 (51, 52) with
// the copies not written still held.
int write_held(VdbDatabase* db) {
    VdbPrivatePages& pages = *db->pages;
    std::vector<long> order;
    order.reserve(pages.blocks.size());
    for (const auto& entry : pages.blocks) order.push_back(entry.first);
    std::sort(order.begin(), order.end());
    static uint8_t run[kWriteRun * VDB_PAGE_SIZE];
    for (size_t first = 0; first < order.size();) {
        // The run: blocks that follow each other in the file, each but its
        // last a whole block before the pages' end.
        size_t past = first;
        long length = 0;
        for (bool whole = true; whole && past < order.size() && past - first < static_cast<size_t>(kWriteRun) &&
                                order[past] == order[first] + length;
             ++past) {
            const long n = std::min<long>(VDB_PAGE_SIZE, pages.end - order[past]);
            if (n > 0) std::memcpy(run + length, pages.blocks.find(order[past])->second->bytes, static_cast<size_t>(n));
            length += std::max<long>(n, 0);
            whole = n == VDB_PAGE_SIZE;
        }
        if (length > 0 && os_pwrite(db->stream, order[first], run, static_cast<size_t>(length)) != 0) {
            return vdb_io_failed(db->stream);
        }
        for (size_t k = first; k < past; ++k) {
            auto found = pages.blocks.find(order[k]);
            const long n = std::min<long>(VDB_PAGE_SIZE, pages.end - order[k]);
            // A read ahead of a block beside it may have cached the block as
            // the file had it before.
            cache_patch(db->stream, order[k], found->second->bytes, static_cast<size_t>(std::max<long>(n, 0)));
            pages.blocks.erase(found);
            --g_private_blocks;
        }
        first = past;
    }
    free_private(db);
    return 0;
}

int held_write(VdbDatabase* db, long position, const void* bytes, size_t n) {
    if (db->pages != nullptr && db->pages->blocks.size() >= db->pages->spill_at && write_held(db) != 0) return -1;
    return private_write(db, position, bytes, n);
}

// ---- The header words shared between processes ---------------------------------

struct SharedState {
    long changes = 0;
    int write_mark = 0;
};

// The change counter and the write mark as the file has them now. 0, or -1
// with code 18.
int read_shared_state(VdbDatabase* db, SharedState* state) {
    uint8_t bytes[6];
    if (os_pread(db->stream, VDB_HEADER_CHANGES, bytes, sizeof bytes) != static_cast<long>(sizeof bytes)) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    state->changes = vdb_get_i32(bytes);
    state->write_mark = vdb_get_i16(bytes + 4);
    return 0;
}

// Writes the counter and the mark into the file (never into private pages:
// the caller writes the file itself) and into a private copy of the header's
// block, which goes to the file later. 0, or -1 (51, 52).
int write_shared_state(VdbDatabase* db, const SharedState& state) {
    uint8_t bytes[6];
    vdb_put_i32(bytes, static_cast<int32_t>(state.changes));
    vdb_put_i16(bytes + 4, state.write_mark);
    if (db->pages != nullptr) {
        auto found = db->pages->blocks.find(0);
        const long place = db->pages->place_of(0);
        if (found != db->pages->blocks.end()) {
            std::memcpy(found->second->bytes + VDB_HEADER_CHANGES, bytes, sizeof bytes);
        } else if (place >= 0 && os_pwrite(db->pages->spill, place + VDB_HEADER_CHANGES, bytes, sizeof bytes) != 0) {
            return spill_failed(db);
        }
    }
    if (vdb_pwrite(db->stream, VDB_HEADER_CHANGES, bytes, sizeof bytes) != 0) return -1;
    return os_flush(db->stream) == 0 ? 0 : vdb_io_failed(db->stream);
}

long next_change(long changes) { return changes >= INT32_MAX - 1 || changes < 0 ? 1 : changes + 1; }

// ---- Locks ---------------------------------------------------------------------

// What another connection of this process may hold that this one would wait
// for; it never lets go while this one waits (one thread runs the engine).
enum class Held { shared, exclusive, writer };

bool held_here(const VdbDatabase* db, Held what) {
    for (const VdbDatabase* d = vdb_engine.databases; d != nullptr; d = d->next) {
        if (d == db || d->stream == nullptr || d->file_id[0] != db->file_id[0] || d->file_id[1] != db->file_id[1]) {
            continue;
        }
        switch (what) {
        case Held::shared: if (d->lock_level != FLO_NONE) return true; break;
        case Held::exclusive: if (d->lock_level == FLO_WRITE) return true; break;
        case Held::writer: if (d->writer) return true; break;
        }
    }
    return false;
}

// The result of a lock request as the engine's code: 0, or -1 with code 50
// (busy) or 52.
int lock_result(VdbDatabase* db, int rc) {
    if (rc == 0) return 0;
    if (rc == 1) return busy();
    return vdb_io_failed(db->stream);
}

int wait_lock(VdbDatabase* db, long which, int level) {
    return lock_result(db, fl_range_lock(db->stream, which, 1, level, vdb_busy_timeout()));
}

void let_go(VdbDatabase* db, long which) { fl_range_try(db->stream, which, 1, FLO_NONE); }

// Takes the file to itself: PENDING, then SHARED exclusively (a shared lock of
// this connection converts in place), waiting for the readers of the moment
// unless wait is false. 0, or -1 with code 50; the connection's locks are
// then as they were.
int exclusive_enter(VdbDatabase* db, bool wait) {
    if (db->lock_level == FLO_WRITE) return 0;
    if (held_here(db, Held::shared)) return busy();
    int rc = wait ? wait_lock(db, VDB_LOCK_PENDING, FLO_WRITE)
                  : lock_result(db, fl_range_try(db->stream, VDB_LOCK_PENDING, 1, FLO_WRITE));
    if (rc != 0) return -1;
    rc = wait ? wait_lock(db, VDB_LOCK_SHARED, FLO_WRITE)
              : lock_result(db, fl_range_try(db->stream, VDB_LOCK_SHARED, 1, FLO_WRITE));
    if (rc != 0) {
        int code = vdb_error;
        let_go(db, VDB_LOCK_PENDING);
        vdb_error = code;
        return -1;
    }
    db->lock_level = FLO_WRITE;
    return 0;
}

// Lets the file go again: SHARED back to shared while the connection still
// reads, else free; PENDING free. A downgrade is always granted.
void exclusive_leave(VdbDatabase* db) {
    if (db->lock_level != FLO_WRITE) return;
    db->lock_level = db->reads > 0 ? FLO_READ : FLO_NONE;
    fl_range_try(db->stream, VDB_LOCK_SHARED, 1, db->lock_level);
    let_go(db, VDB_LOCK_PENDING);
}

// Undoes what a process that ended in the middle of writing the file left
// there (the write mark is set): under PENDING and SHARED held exclusively,
// the journal's unfinished transaction is undone, the mark cleared, the
// change counted and the journal cut back. Called with the shared lock
// held, which it lets go while it waits; holds it again on success.
int undo_ended_writer(VdbDatabase* db) {
    if (db->readonly || db->journal == nullptr) return busy();  // another connection must do it
    fl_range_try(db->stream, VDB_LOCK_SHARED, 1, FLO_NONE);
    db->lock_level = FLO_NONE;
    if (exclusive_enter(db, true) != 0) return -1;
    SharedState state;
    int rc = read_shared_state(db, &state);
    if (rc == 0 && state.write_mark != 0) {
        if (vdb_journal_unfinished(db) && vdb_journal_recover(db) != 0) rc = -1;
        if (rc == 0 && vdb_stream_sync(db->stream) != 0) rc = -1;
        // The mark is cleared last: a writer that finds it cleared without
        // the shared lock (writer_look) finds the file and the journal done.
        if (rc == 0) vdb_journal_cut_back(db);
        if (rc == 0) {
            state.write_mark = 0;
            state.changes = next_change(state.changes);
            rc = write_shared_state(db, state);
        }
    }
    drop_cached(db);
    db->change_seen = rc == 0 ? state.changes : -1;
    const int code = vdb_error;
    // Back to a reader's shared lock (with no read counted yet).
    db->lock_level = FLO_READ;
    fl_range_try(db->stream, VDB_LOCK_SHARED, 1, FLO_READ);
    let_go(db, VDB_LOCK_PENDING);
    if (rc != 0) {
        fl_range_try(db->stream, VDB_LOCK_SHARED, 1, FLO_NONE);
        db->lock_level = FLO_NONE;
        vdb_error = code;
        return -1;
    }
    return 0;
}

// The longest pause of a connection waiting for the writer lock, and the
// pause of one that gives its turn away: longer, so that a waiter's next try
// finds the lock free.
constexpr int kWriterPauseMs = 4;
constexpr int kGiveWayMs = 3 * kWriterPauseMs;

// Waits for the writer lock in turn with the other writers. 0, or -1 with
// code 50 or 52.
int wait_writer_turn(VdbDatabase* db) {
    int rc = fl_range_try(db->stream, VDB_LOCK_WRITER, 1, FLO_WRITE);
    if (rc == 0) {
        // Had at once: when others wait, this connection went last time (or
        // came later); it gives way once.
        if (fl_range_test(db->stream, VDB_LOCK_WAITING, 1, FLO_WRITE) == 0) return 0;
        let_go(db, VDB_LOCK_WRITER);
        fl_pause(kGiveWayMs);
    } else if (rc < 0) {
        return vdb_io_failed(db->stream);
    }
    fl_range_try(db->stream, VDB_LOCK_WAITING, 1, FLO_READ);
    rc = fl_range_wait(db->stream, VDB_LOCK_WRITER, 1, FLO_WRITE, vdb_busy_timeout(), kWriterPauseMs);
    let_go(db, VDB_LOCK_WAITING);
    return lock_result(db, rc);
}

// The connection's first read: PENDING for a moment (a commit that waits for
// the file goes first), then SHARED shared; then the header words: a write
// mark is undone, a changed counter drops the caches. 0, or -1 with code 50,
// 18, 51 or 52 and no lock held.
int reader_enter(VdbDatabase* db) {
    if (held_here(db, Held::exclusive)) return busy();
    // The shared lock at once when no commit waits for the file (none holds
    // PENDING); else it goes again and the reader waits behind that commit.
    int rc = fl_range_try(db->stream, VDB_LOCK_SHARED, 1, FLO_READ);
    if (rc == 0 && fl_range_test(db->stream, VDB_LOCK_PENDING, 1, FLO_READ) != 0) {
        let_go(db, VDB_LOCK_SHARED);
        rc = 1;
    }
    if (rc != 0) {
        if (wait_lock(db, VDB_LOCK_PENDING, FLO_READ) != 0) return -1;
        rc = wait_lock(db, VDB_LOCK_SHARED, FLO_READ);
        const int code = vdb_error;
        let_go(db, VDB_LOCK_PENDING);
        vdb_error = code;
        if (rc != 0) return -1;
    }
    db->lock_level = FLO_READ;
    SharedState state;
    if (read_shared_state(db, &state) != 0) {
        fl_range_try(db->stream, VDB_LOCK_SHARED, 1, FLO_NONE);
        db->lock_level = FLO_NONE;
        return -1;
    }
    if (state.write_mark != 0) return undo_ended_writer(db);
    if (state.changes != db->change_seen) {
        drop_cached(db);
        db->change_seen = state.changes;
    }
    return 0;
}

// The holder of the writer lock looks at the header words without the
// shared lock: while it holds the writer lock no other process writes the
// file or the journal, save one undoing what an ended writer left, which
// clears the write mark after all its other writes. A mark still set is met
// as a reader meets it (waiting for that undo, or doing it); a changed
// counter drops the caches. 0, or -1 with the code.
int writer_look(VdbDatabase* db) {
    SharedState state;
    if (read_shared_state(db, &state) != 0) return -1;
    if (state.write_mark != 0) {
        if (reader_enter(db) != 0) return -1;
        fl_range_try(db->stream, VDB_LOCK_SHARED, 1, FLO_NONE);
        db->lock_level = FLO_NONE;
        return 0;
    }
    if (state.changes != db->change_seen) {
        drop_cached(db);
        db->change_seen = state.changes;
    }
    return 0;
}

// Unchanged pages a run of a commit's writes bridges at most.
constexpr long kRunGap = 4;

// Blocks of the spill file read with one call for a commit that asks for
// them one at a time in file order (the pages it allocated inside the file,
// which lie in the spill file in the order they were taken from the free
// list): each is mostly next to the one asked for before, above or below it,
// so a miss reads kWriteRun blocks onward in the direction the asks go.
struct SpillNear {
    long first = -1;     // the spill file's bytes held: [first, first + got)
    long got = 0;
    long last_miss = -1;
    uint8_t bytes[kWriteRun * VDB_PAGE_SIZE];
};
SpillNear g_spill_near;

// Copies n bytes of the moved block at place in the spill file into out.
// 0, or -1 (51, 52).
int spill_read_near(VdbDatabase* db, long place, uint8_t* out, size_t n) {
    SpillNear& r = g_spill_near;
    if (place < r.first || place + static_cast<long>(n) > r.first + r.got) {
        constexpr long span = kWriteRun * VDB_PAGE_SIZE;
        const long from = place < r.last_miss ? std::max(0L, place + VDB_PAGE_SIZE - span) : place;
        r.last_miss = place;
        r.first = -1;
        const long got = os_pread(db->pages->spill, from, r.bytes, sizeof r.bytes);
        if (got < place - from + static_cast<long>(n)) return spill_failed(db);
        r.first = from;
        r.got = got;
    }
    std::memcpy(out, r.bytes + (place - r.first), n);
    return 0;
}

// Forgets the spill file's blocks held: the file changes or goes.
void spill_near_forget() {
    g_spill_near.first = -1;
    g_spill_near.got = 0;
    g_spill_near.last_miss = -1;
}

// The parts of a run of writes still to be read from the spill file: the
// pages of the run that moved out, read with one call (the spill file holds
// each at its own position; what lies between them there goes to a sink).
struct MovedRun {
    long place = 0;
    size_t length = 0;
    int count = 0;
    iovec parts[2 * kWriteRun];
};
uint8_t g_moved_sink[kWriteRun * VDB_PAGE_SIZE];

// Reads the bytes of the spill file a run still needs, if any, and empties
// the note. 0, or -1 (51, 52).
int read_moved(VdbDatabase* db, MovedRun* moved) {
    if (moved->count == 0) return 0;
    const int fd = fileno(db->pages->spill);
    iovec* part = moved->parts;
    int left = moved->count;
    off_t at = moved->place;
    moved->count = 0;
    moved->length = 0;
    while (left > 0) {
        const ssize_t got = preadv(fd, part, left, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return spill_failed(db);
        at += got;
        // Past the parts read whole; the rest of a part read in part.
        for (size_t done = static_cast<size_t>(got); done > 0;) {
            if (done >= part->iov_len) {
                done -= part->iov_len;
                ++part;
                --left;
            } else {
                part->iov_base = static_cast<uint8_t*>(part->iov_base) + done;
                part->iov_len -= done;
                done = 0;
            }
        }
    }
    return 0;
}

// Writes the pages held in memory (or in the spill file) into the file, which
// the caller writes directly, and drops them. A link to a new page never
// reaches the file before the page does: a process that ends in the middle
// (or a full disk) leaves new pages that nothing links to, never a link past
// the file's end nor to a page that still shows the free list's link and a
// dropped table's rows. So the file is first made as long as the pages
// written past its end need (their room set aside, reading as zeros); then
// the pages allocated inside the file since the pages were last written go,
// then those past the old end, then the others, each group in file order.
// The order among the pages taken from the free list does not matter: until
// the pages of the others' group land, only the free list as the file had it
// reaches them, and their links, old or new, lead forward along it (pages are
// taken from its head, and a chain grows at its tail), so a crash between
// them leaves at worst free pages off the list, never a page in two places
// nor a loop. With runs set, a run of adjacent blocks
// goes in one write, and a run of the others bridges a few unchanged pages
// between two changed ones, written again as the file has them (a close
// that leaves its transaction open writes each page with a call of its own).
// 0, or -1 (51, 52; the transaction is marked failed).
int write_pages(VdbDatabase* db, bool runs) {
    const long most = runs ? kWriteRun : 1;
    VdbPrivatePages& pages = *db->pages;
    const long file_end = os_stream_length(db->stream);
    if (file_end >= 0 && pages.end > file_end &&
        os_reserve(db->stream, file_end, static_cast<size_t>(pages.end - file_end)) != 0) {
        const int rc = vdb_io_failed(db->stream);
        free_private(db);
        return rc;
    }
    auto group_of = [&](long block) { return block >= file_end ? 1 : pages.was_allocated(block) ? 0 : 2; };
    spill_near_forget();
    std::vector<long> held;
    held.reserve(pages.blocks.size());
    for (const auto& entry : pages.blocks) held.push_back(entry.first);
    std::sort(held.begin(), held.end());
    // Calls visit with every changed block of a group (in memory or moved
    // out), in file order. Nothing holds the order of all of them: a
    // transaction of five million rows changes some 250,000 pages.
    auto each_changed = [&](int group, auto visit) {
        size_t h = 0;
        for (size_t page = 0; page < pages.moved.size(); ++page) {
            const long block = static_cast<long>(page) * VDB_PAGE_SIZE;
            const bool in_memory = h < held.size() && held[h] == block;
            if (in_memory) ++h;
            if ((in_memory || pages.moved[page]) && group_of(block) == group) visit(block);
        }
        for (; h < held.size(); ++h) {
            if (group_of(held[h]) == group) visit(held[h]);
        }
    };
    static uint8_t run[kWriteRun * VDB_PAGE_SIZE];
    static MovedRun moved;
    // The run being gathered: its changed blocks, span bytes from the first.
    long blocks[kWriteRun];
    size_t count = 0;
    long span = 0;
    long gap_from = 0;  // the first and the last unchanged page bridged
    long gap_to = 0;    // (their offsets in the run: from, past the end)
    int group = 0;
    int rc = 0;
    // Writes the run gathered, if any, and starts the next.
    auto write_run = [&]() {
        if (count == 0 || rc != 0) {
            count = 0;
            return;
        }
        const long first = blocks[0];
        if (gap_to > 0 &&
            os_pread(db->stream, first + gap_from, run + gap_from, static_cast<size_t>(gap_to - gap_from)) != gap_to - gap_from) {
            rc = vdb_io_failed(db->stream);
        }
        for (size_t k = 0; k < count && rc == 0; ++k) {
            const long block = blocks[k];
            const auto n = static_cast<size_t>(std::min<long>(VDB_PAGE_SIZE, pages.end - block));
            uint8_t* to = run + (block - first);
            if (auto found = pages.blocks.find(block); found != pages.blocks.end()) {
                std::memcpy(to, found->second->bytes, n);
                continue;
            }
            // The run's pages that moved out are read from the spill file
            // with one call, the bytes between them into the sink; those
            // allocated inside the file, which lie there in the order they
            // were taken, through the blocks read near them.
            const long place = pages.place_of(block);
            if (group == 0) {
                if (spill_read_near(db, place, to, static_cast<size_t>(n)) != 0) rc = -1;
                continue;
            }
            if (moved.count == 0) {
                moved.place = place;
            } else if (const long end = moved.place + static_cast<long>(moved.length); place > end) {
                moved.parts[moved.count++] = iovec{g_moved_sink, static_cast<size_t>(place - end)};
                moved.length += static_cast<size_t>(place - end);
            }
            moved.parts[moved.count++] = iovec{to, n};
            moved.length += n;
        }
        if (rc == 0 && read_moved(db, &moved) != 0) rc = -1;
        moved.count = 0;
        moved.length = 0;
        if (rc == 0 && vdb_pwrite(db->stream, first, run, static_cast<size_t>(span)) != 0) rc = -1;
        for (size_t k = 0; k < count && rc == 0; ++k) vdb_fault_point("page.published");
        count = 0;
    };
    // Adds a changed block of the group to the run, writing the run first
    // when the block cannot join it.
    auto add = [&](long block) {
        if (rc != 0) return;
        const long n = std::min<long>(VDB_PAGE_SIZE, pages.end - block);
        if (n <= 0) {  // a block wholly past the end written: nothing to write
            write_run();
            return;
        }
        if (count > 0) {
            const long first = blocks[0];
            bool joins = block - first < most * VDB_PAGE_SIZE;
            if (joins && block != first + span) {
                // Unchanged pages between two changed ones of the file
                // (not new, not taken from the free list) go into the run
                // as the file has them: a write of the same bytes changes
                // nothing whenever it stops, and one call writes them all.
                joins = group == 2 && runs && block > first + span && block - (first + span) <= kRunGap * VDB_PAGE_SIZE;
                for (long g = first + span; g < block && joins; g += VDB_PAGE_SIZE) {
                    joins = pages.blocks.count(g) == 0 && pages.place_of(g) < 0;
                }
                if (joins) {
                    if (gap_to == 0) gap_from = span;
                    gap_to = block - first;
                }
            }
            if (!joins) write_run();
        }
        if (rc != 0) return;
        if (count == 0) {
            gap_from = gap_to = 0;
            span = 0;
        }
        blocks[count++] = block;
        span = block - blocks[0] + n;
        if (n < VDB_PAGE_SIZE) write_run();
    };
    // The pages allocated inside the file since the last write-out first,
    // then those past the old end, then the others, each group in file order.
    for (const int next : {0, 1, 2}) {
        group = next;
        each_changed(group, add);
        write_run();
        if (group == 0) spill_near_forget();
    }
    free_private(db);
    if (rc == 0 && os_flush(db->stream) != 0) rc = vdb_io_failed(db->stream);
    return rc;
}

// Writes the private pages into the file under the exclusive lock the caller
// holds: the journal reaches the disk first, then the write mark, then the
// pages (write_pages, in runs when set). From here on the transaction writes
// the file directly. 0, or -1 (51, 52; the transaction is marked failed).
int write_private(VdbDatabase* db, bool runs) {
    if (vdb_journal_sync(db) != 0) return -1;
    db->spilled = 1;
    SharedState state;
    if (read_shared_state(db, &state) != 0) return -1;
    state.write_mark = 1;
    if (write_shared_state(db, state) != 0) return -1;
    if (db->pages == nullptr) return 0;
    return write_pages(db, runs);
}

// A transaction whose private pages outgrow the work memory writes them into
// the file as soon as it can have the file without waiting; until then they
// stay in memory, and the next try comes after another eighth of the limit.
// Once they are written it collects its changed pages in memory again.
int spill(VdbDatabase* db) {
    db->pages->spill_at = db->pages->blocks.size() + std::max<size_t>(spill_limit(db) / 8, 16);
    const int kept = vdb_error;
    if (exclusive_enter(db, false) != 0) {
        vdb_error = kept;
        return 0;
    }
    if (write_private(db, true) != 0) return -1;
    db->collecting = 1;
    return 0;
}

// The pages a spilled transaction collected reach the limit: the journal's
// held records go into the journal first, as before any write of the file,
// then the pages. The collecting goes on unless a write failed (the pages
// are then dropped: they never reached the file, and the transaction, marked
// failed, can only be rolled back). 0, or -1 (51, 52).
int write_collected(VdbDatabase* db) {
    db->collecting = 0;
    if (vdb_journal_flush(db) != 0) {
        free_private(db);
        return -1;
    }
    if (db->pages != nullptr && write_pages(db, true) != 0) return -1;
    db->collecting = 1;
    return 0;
}

// Opens the connection's spill file, empty. It sits in the database's folder,
// where others may write: it is made afresh with the database file's
// permissions, never through a link planted at its name and never a file
// another made (a stale one goes first). 0, or -1 when it cannot be made.
int open_spill(VdbDatabase* db) {
    VdbPrivatePages& pages = *db->pages;
    pages.spill_name = vdb_journal_name(db->path, 's');
    if (pages.spill_name == nullptr) return -1;
    pages.spill = os_create_fresh(pages.spill_name, db->stream, false);
    if (pages.spill != nullptr && os_stream_unbuffered(pages.spill) == 0) return 0;
    if (pages.spill != nullptr) {
        sys_fclose(pages.spill);
        std::remove(pages.spill_name);
    }
    pages.spill = nullptr;
    sm_ffree(pages.spill_name);
    pages.spill_name = nullptr;
    return -1;
}

// The private pages reach the work memory's limit: every block held in
// memory but the header's moves to its position in the spill file, in block
// order, runs of adjacent blocks in one write, and leaves memory. A spill
// file that cannot be made turns the transaction to a spill into the
// database file. 0, or -1 (51, 52: the blocks not written stay in memory,
// and the transaction is marked failed).
int move_out(VdbDatabase* db) {
    VdbPrivatePages& pages = *db->pages;
    if (pages.spill == nullptr && open_spill(db) != 0) {
        pages.spill_refused = true;
        return spill(db);
    }
    std::vector<long> order;
    order.reserve(pages.blocks.size());
    for (const auto& entry : pages.blocks) {
        // The header's block stays in memory: every page taken reads the
        // free list's head there.
        if (entry.first != 0) order.push_back(entry.first);
    }
    std::sort(order.begin(), order.end());
    // A run bridges a few pages between two blocks that hold nothing of the
    // transaction (no copy in memory, none moved out): they are written as
    // zeros and stay unmoved, so that one call writes the run.
    auto bridges = [&](long from, long to) {
        if (to - from > kRunGap * VDB_PAGE_SIZE) return false;
        for (long g = from; g < to; g += VDB_PAGE_SIZE) {
            if (pages.place_of(g) >= 0 || pages.blocks.count(g) != 0) return false;
        }
        return true;
    };
    static uint8_t run[kWriteRun * VDB_PAGE_SIZE];
    for (size_t i = 0; i < order.size();) {
        const long first = order[i];
        size_t count = 0;
        long span = 0;
        while (i + count < order.size() && order[i + count] - first < kWriteRun * VDB_PAGE_SIZE &&
               (count == 0 || order[i + count] == first + span || bridges(first + span, order[i + count]))) {
            const long at = order[i + count] - first;
            if (at > span) std::memset(run + span, 0, static_cast<size_t>(at - span));
            std::memcpy(run + at, pages.blocks[order[i + count]]->bytes, VDB_PAGE_SIZE);
            span = at + VDB_PAGE_SIZE;
            ++count;
        }
        if (os_pwrite(pages.spill, first, run, static_cast<size_t>(span)) != 0) return spill_failed(db);
        vdb_fault_point("spill.moved");
        for (size_t k = 0; k < count; ++k) {
            const long block = order[i + k];
            pages.mark_moved(block);
            pages.blocks.erase(block);
            --g_private_blocks;
        }
        i += count;
    }
    return 0;
}

}  // namespace

// ---- Databases --------------------------------------------------------------

VdbDatabase* vdb_db_open_file(const char* name, const char* dir, int mode) {
    VdbDatabase* db = new_handle(name, dir);
    if (db == nullptr) return nullptr;
    // Something that is not a regular file (a FIFO would block the open or the
    // first read for ever, a device would read endlessly) is no database.
    if (os_path_is_other_than_file(db->path)) {
        free_handle(db);
        vdb_error = mode == VDB_OPEN_CREATE ? VDB_E_DATABASE_EXISTS : VDB_E_OPEN_FILE;
        return nullptr;
    }
    FILE* stream = nullptr;
    if (mode == VDB_OPEN_CREATE) {
        // Only a file this call makes: never one that exists, whoever made it.
        stream = os_create_new(db->path);
        if (stream == nullptr && errno == EEXIST) {
            free_handle(db);
            vdb_error = VDB_E_DATABASE_EXISTS;
            return nullptr;
        }
    } else if (mode == VDB_OPEN_READ) {
        stream = sys_fopen(db->path, SYS_FOPEN_RB);
    } else if (mode == VDB_OPEN_UPDATE) {
        stream = sys_fopen(db->path, SYS_FOPEN_RPB);
    }
    if (stream == nullptr) {
        free_handle(db);
        vdb_error = VDB_E_OPEN_FILE;
        return nullptr;
    }
    // Unbuffered: every read reaches the file, which another process may have
    // changed since the last one.
    if (!os_stream_is_regular(stream) || os_stream_unbuffered(stream) != 0) {
        sys_fclose(stream);
        free_handle(db);
        vdb_error = VDB_E_OPEN_FILE;
        return nullptr;
    }
    if (mode != VDB_OPEN_CREATE && check_header(stream) != 0) {
        sys_fclose(stream);
        free_handle(db);
        return nullptr;
    }
    db->stream = stream;
    db->readonly = mode == VDB_OPEN_READ ? 1 : 0;
    db->change_seen = -1;
    db->journal_end = -1;
    struct stat info;
    if (fstat(fileno(stream), &info) == 0) {
        db->file_id[0] = static_cast<unsigned long long>(info.st_dev);
        db->file_id[1] = static_cast<unsigned long long>(info.st_ino);
    }
    return db;
}

// Makes the database as a whole file under a temporary name beside it and
// gives it its name with a link, which fails when the name exists: of two
// processes that create one database at once, one succeeds and the other
// gets code 30, and no process ever finds the file half written. 0, -1 with
// the code, or 1 when the file system has no links.
static int create_linked(const char* path) {
    if (os_path_is_other_than_file(path)) {
        vdb_error = VDB_E_DATABASE_EXISTS;
        return -1;
    }
    std::vector<char> temp(std::strlen(path) + 16);
    FILE* stream = os_create_beside(path, temp.data(), temp.size());
    if (stream == nullptr) {
        vdb_error = VDB_E_OPEN_FILE;
        return -1;
    }
    int rc = os_stream_unbuffered(stream) == 0 ? write_initial_image(stream) : vdb_io_failed(stream);
    if (rc == 0) rc = vdb_stream_sync(stream);
    if (std::fclose(stream) != 0 && rc == 0) rc = vdb_io_failed(nullptr);
    if (rc == 0) {
        const int linked = os_link_new(temp.data(), path);
        if (linked == 1) {
            vdb_error = VDB_E_DATABASE_EXISTS;
            rc = -1;
        } else if (linked != 0) {
            rc = errno == EPERM || errno == ENOSYS || errno == EOPNOTSUPP ? 1 : -1;
            if (rc < 0) vdb_error = VDB_E_OPEN_FILE;
        }
    }
    std::remove(temp.data());
    return rc;
}

int vdb_db_create(const char* name, const char* dir) {
    char* path = build_path(name, dir);
    if (path == nullptr) return -1;
    int linked = create_linked(path);
    sm_ffree(path);
    if (linked <= 0) return linked;
    // Without links: created in place, exclusively.
    VdbDatabase* db = vdb_db_open_file(name, dir, VDB_OPEN_CREATE);
    if (db == nullptr) return -1;
    int rc = write_initial_image(db->stream);
    if (rc == 0) rc = vdb_stream_sync(db->stream);
    if (sys_fclose(db->stream) != 0 && rc == 0) rc = vdb_io_failed(nullptr);
    // A database that could not be written whole is not left behind.
    if (rc != 0) std::remove(db->path);
    free_handle(db);
    return rc;
}

int vdb_db_still_named(const VdbDatabase* db) {
    struct stat info;
    if (stat(db->path, &info) != 0) return 0;
    return static_cast<unsigned long long>(info.st_dev) == db->file_id[0] &&
           static_cast<unsigned long long>(info.st_ino) == db->file_id[1];
}

// A handle opened read-only in place of a writable one. It shares the open
// lock with the other processes (a read-only descriptor cannot take it
// exclusively, so such a handle never undoes anything).
static VdbDatabase* open_read_only(const char* name, const char* dir) {
    VdbDatabase* db = vdb_db_open_file(name, dir, VDB_OPEN_READ);
    if (db == nullptr) return nullptr;
    db->readonly = 1;
    int rc = fl_range_lock(db->stream, VDB_LOCK_OPEN, 1, FLO_READ, vdb_busy_timeout());
    if (rc == 1) {
        sys_fclose(db->stream);
        free_handle(db);
        busy();
        return nullptr;
    }
    db->locks = rc == 0 ? 1 : 0;
    if (!vdb_db_still_named(db)) {  // dropped while this open waited
        sys_fclose(db->stream);
        free_handle(db);
        vdb_error = VDB_E_OPEN_FILE;
        return nullptr;
    }
    vdb_warning = VDB_W_READ_ONLY;
    vdb_error = 0;
    return db;
}

// The open proper; engine start has run.
static VdbDatabase* open_database(const char* name, const char* dir) {
    VdbDatabase* db = vdb_db_open_file(name, dir, VDB_OPEN_UPDATE);
    if (db == nullptr) {
        if (vdb_error != VDB_E_OPEN_FILE) return nullptr;
        return open_read_only(name, dir);
    }
    int rc = vdb_journal_setup(db);
    if (rc == 0) return db;
    if (db->journal != nullptr) sys_fclose(db->journal);
    vdb_cache_forget(db->stream, false);
    sys_fclose(db->stream);
    free_handle(db);
    if (rc == -2) return nullptr;
    int warning = vdb_warning;
    db = open_read_only(name, dir);
    if (db == nullptr) {
        if (vdb_error != VDB_E_BUSY) vdb_error = VDB_E_NO_JOURNAL;
        return nullptr;
    }
    if (warning == VDB_W_NO_LOCKS) vdb_warning = warning;
    return db;
}

VdbDatabase* vdb_db_open(const char* name, const char* dir) {
    if (vdb_engine_start() != 0) return nullptr;
    VdbDatabase* db = open_database(name, dir);
    if (db == nullptr) {
        // What this open made goes with it: the temporary database when no
        // other database keeps the engine running.
        int code = vdb_error;
        if (vdb_engine.databases == nullptr) vdb_engine_end();
        vdb_error = code;
        return nullptr;
    }
    // What it caches from now on is of the file as it is now.
    if (SharedState state; read_shared_state(db, &state) == 0) db->change_seen = state.changes;
    db->next = vdb_engine.databases;
    vdb_engine.databases = db;
    // Its pages are cached when a lock tells this process of other processes'
    // changes.
    if (db->locks) vdb_cache_add_stream(db->stream);
    return db;
}

int vdb_db_close(VdbDatabase* db) {
    if (db == nullptr || db->stream == nullptr) {
        vdb_error = VDB_E_BAD_HANDLE;
        return -1;
    }
    if (vdb_upper_hooks.forget_database != nullptr) vdb_upper_hooks.forget_database(db);
    // Everything cached is written back, a transaction still open included:
    // its pages go into the file (with the write mark set, once the readers
    // of the moment are done) and its journal stays unfinished, for the next
    // connection to undo.
    if (db->tx_open && vdb_db_private(db) && db->pages != nullptr) {
        const int kept = vdb_error;
        if (vdb_journal_sync(db) == 0 && exclusive_enter(db, true) == 0) {
            write_private(db, false);
        }
        vdb_error = kept;
    } else if (db->tx_open && db->collecting) {
        const int kept = vdb_error;
        vdb_db_write_collected(db);
        vdb_error = kept;
    }
    free_private(db);
    db->collecting = 0;
    db->tx_open = 0;
    db->reads = 0;
    vdb_db_unlock(db, FLO_WRITE);
    vdb_db_unlock(db, FLO_READ);
    if (db->journal != nullptr) {
        if (vdb_journal_flush(db) != 0) vdb_journal_forget_held(db);
        sys_fclose(db->journal);
        db->journal = nullptr;
    }
    VdbPageBuffer* spare = vdb_engine.default_buffer;
    if (spare != nullptr && spare->stream == db->stream) vdb_page_forget(spare);
    // Closing the stream lets every lock of this process on the file go.
    int rc = os_flush(db->stream) == 0 ? 0 : vdb_io_failed(db->stream);
    vdb_cache_forget(db->stream, false);
    sys_fclose(db->stream);
    db->stream = nullptr;

    VdbDatabase** link = &vdb_engine.databases;
    while (*link != nullptr && *link != db) link = &(*link)->next;
    if (*link == nullptr) return rc;
    *link = db->next;
    if (vdb_engine.databases == nullptr) vdb_engine_end();
    free_handle(db);
    return rc;
}

int vdb_db_drop(const char* name, const char* dir) {
    char* path = build_path(name, dir);
    if (path == nullptr) return -1;
    for (VdbDatabase* db = vdb_engine.databases; db != nullptr; db = db->next) {
        if (std::strcmp(db->path, path) == 0) {
            sm_ffree(path);
            vdb_error = VDB_E_DATABASE_OPEN;
            return -1;
        }
    }
    // Something that is not a regular file (a FIFO would block the open) is
    // no database.
    if (os_path_is_other_than_file(path)) {
        sm_ffree(path);
        vdb_error = VDB_E_OPEN_FILE;
        return -1;
    }
    // Only a database of this engine is removed: a file without its header
    // (some other file the name happens to lead to) is left alone.
    // (Opened for writing where it can be: only then can the open lock be
    // asked for exclusively.)
    FILE* stream = sys_fopen(path, SYS_FOPEN_RPB);
    if (stream == nullptr) stream = sys_fopen(path, SYS_FOPEN_RB);
    if (stream == nullptr) {
        sm_ffree(path);
        return -1;
    }
    int checked = check_header(stream);
    // Nor one that another connection, of any process, has open: every one
    // holds the open lock shared. Holding it exclusively keeps new ones out
    // until the file is gone (they then find no file, or another one).
    if (checked == 0 && fl_range_try(stream, VDB_LOCK_OPEN, 1, FLO_WRITE) == 1) checked = 1;
    if (checked != 0) {
        sys_fclose(stream);
        sm_ffree(path);
        vdb_error = checked == 1 ? VDB_E_DATABASE_OPEN : VDB_E_DAMAGED;
        return -1;
    }
    int rc = std::remove(path);
    // Its current journal (and a spill file an ended process left) go with
    // it, so that a database created later under the same name does not find
    // an old journal to undo. The previous journal ("j0") is never read and
    // stays.
    if (rc == 0) {
        for (char digit : {'1', 's'}) {
            char* journal = vdb_journal_name(path, digit);
            if (journal != nullptr) std::remove(journal);
            sm_ffree(journal);
        }
    }
    sys_fclose(stream);
    sm_ffree(path);
    return rc == 0 ? 0 : -1;
}

int vdb_engine_start() {
    if (vdb_engine.default_buffer == nullptr) {
        auto* buffer = static_cast<VdbPageBuffer*>(sm_fmalloc(sizeof(VdbPageBuffer)));
        if (buffer == nullptr) {
            vdb_error = VDB_E_NOMEM;
            return -1;
        }
        std::memset(buffer, 0, sizeof *buffer);
        buffer->position = VDB_NO_PAGE;
        vdb_engine.default_buffer = buffer;
    }
    if (vdb_engine.row_scratch == nullptr) {
        auto* scratch = static_cast<uint8_t*>(sm_fmalloc(VDB_ROW_SCRATCH_SIZE));
        if (scratch == nullptr) {
            vdb_error = VDB_E_NOMEM;
            return -1;
        }
        std::memset(scratch, 0, VDB_ROW_SCRATCH_SIZE);
        vdb_engine.row_scratch = scratch;
    }
    if (vdb_engine.temp_db == nullptr && create_temp_database() != 0) {
        vdb_error = VDB_E_TEMP_DATABASE;
        sm_ffree(vdb_engine.row_scratch);
        sm_ffree(vdb_engine.default_buffer);
        vdb_engine.row_scratch = nullptr;
        vdb_engine.default_buffer = nullptr;
        return -1;
    }
    return 0;
}

void vdb_engine_end() {
    if (vdb_engine.databases != nullptr) return;
    if (VdbDatabase* temp = vdb_engine.temp_db; temp != nullptr) {
        // A file kept for a look at it holds all its pages.
        const bool keep = std::getenv("VDB_DEBUG") != nullptr;
        if (keep && temp->pages != nullptr) write_held(temp);
        vdb_db_close(temp);
        free_handle(temp);
        vdb_engine.temp_db = nullptr;
    }
    sm_ffree(vdb_engine.row_scratch);
    sm_ffree(vdb_engine.default_buffer);
    sm_ffree(vdb_engine.temp_name);
    sm_ffree(vdb_engine.sort.record);
    vdb_pool_release_kept();
    if (vdb_upper_hooks.engine_end != nullptr) vdb_upper_hooks.engine_end();
    vdb_engine.row_scratch = nullptr;
    vdb_engine.default_buffer = nullptr;
    vdb_engine.temp_name = nullptr;
    vdb_engine.sort.record = nullptr;
    vdb_engine.sort.record_size = 0;
}

long vdb_file_length(FILE* stream) {
    VdbDatabase* db = private_of(stream);
    if (db == nullptr) db = held_of(stream);
    // While the pages are held in memory (and not collected after a spill
    // into the file, which sets room aside in the file), nothing writes the
    // file: its length is the one they began with, which their end covers.
    if (db != nullptr && db->pages != nullptr && db->pages->end_known && !db->collecting) return db->pages->end;
    const long length = os_stream_length(stream);
    if (db != nullptr && db->pages != nullptr && length >= 0) return std::max(length, db->pages->end);
    return length;
}

int vdb_stream_sync(FILE* stream) {
    if (stream == nullptr) return 0;
    return os_sync_data(stream) == 0 ? 0 : vdb_io_failed(stream);
}

int vdb_cache_pages() {
    return static_cast<int>(vdb_env_number("VDB_CACHE_PAGES", VDB_CACHE_PAGES_DEFAULT, 0, 1048576));
}

size_t vdb_cache_blocks_held() { return page_cache().frames.size(); }

void vdb_cache_add_stream(FILE* stream) {
    PageCache& c = page_cache();
    if (c.capacity > 0 && !is_cached_stream(stream)) c.streams.push_back(stream);
}

void vdb_cache_forget(FILE* stream, bool keep_stream) {
    PageCache& c = page_cache();
    for (CacheFrame* f = c.oldest; f != nullptr;) {
        CacheFrame* newer = f->newer;
        if (f->stream == stream) {
            unlink_frame(c, f);
            c.frames.erase(f);
            g_frames.give(f);
        }
        f = newer;
    }
    for (PageCache::LastRead& r : c.last_reads) {
        if (r.stream == stream) r = PageCache::LastRead{};
    }
    if (!keep_stream) c.streams.erase(std::remove(c.streams.begin(), c.streams.end(), stream), c.streams.end());
}

int vdb_db_sync(VdbDatabase* db) {
    int rc = vdb_upper_write_back(db);
    vdb_page_reserve_end(db);
    if (vdb_journal_sync(db) != 0) rc = -1;
    if (vdb_stream_sync(db->stream) != 0) rc = -1;
    if (db->io_error != 0) {
        vdb_error = db->io_error;
        rc = -1;
    }
    return rc;
}

VdbUpperHooks vdb_upper_hooks{};

int vdb_upper_write_back(VdbDatabase* db) {
    return vdb_upper_hooks.write_back != nullptr ? vdb_upper_hooks.write_back(db) : 0;
}

int vdb_io_failed(FILE* stream) {
    int code = io_code(errno);
    vdb_error = code;
    VdbDatabase* db = stream != nullptr ? database_of(stream) : nullptr;
    if (db != nullptr && db->io_error == 0) db->io_error = code;
    return -1;
}

// ---- Locks between processes --------------------------------------------------

long long vdb_env_number(const char* name, long long fallback, long long low, long long high) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const int saved = errno;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    const bool bad = end == text || *end != '\0' || errno != 0 || value < low || value > high;
    errno = saved;
    return bad ? fallback : value;
}

int vdb_busy_timeout() {
    return static_cast<int>(vdb_env_number("VDB_BUSY_TIMEOUT", VDB_BUSY_TIMEOUT_DEFAULT, 0, 3600000));
}

size_t vdb_work_memory() {
    return static_cast<size_t>(vdb_env_number("VDB_WORK_MEMORY", 16LL << 20, 65536, 1LL << 40));
}

int vdb_db_lock(VdbDatabase* db, int level) {
    if (db == nullptr || db->stream == nullptr || db == vdb_engine.temp_db || !db->locks) return 0;
    if (level == FLO_READ) {
        // The holder of the writer lock reads without the shared lock and
        // without another look at the header words: it looked when it took
        // the writer lock (or holds the shared lock since an earlier look),
        // and nothing changes the file while it holds the writer lock. Only
        // the writer commits or spills, and a write mark that an ended
        // process left was undone before the lock was had.
        if (db->lock_level == FLO_NONE && !db->writer && reader_enter(db) != 0) return -1;
        ++db->reads;
        return 0;
    }
    // A read-only connection never writes (its row writers refuse with 39).
    if (db->writer || db->readonly) return 0;
    // Waiting for the writer lock while holding the shared one could wait for
    // a commit that waits for this connection: then the database is busy at once.
    if (held_here(db, Held::writer)) return busy();
    int rc = db->lock_level != FLO_NONE ? lock_result(db, fl_range_try(db->stream, VDB_LOCK_WRITER, 1, FLO_WRITE))
                                        : wait_writer_turn(db);
    if (rc != 0) return -1;
    set_writer(db, 1);
    db->journal_end = -1;
    // The file as the last commit left it: a look at the header words
    // (undoing what an ended process left, dropping stale caches).
    if (db->lock_level == FLO_NONE) rc = writer_look(db);
    // A journal left unfinished now is that of a writer that ended before its
    // commit wrote anything into the file: nothing to undo, only cut back.
    if (rc == 0 && vdb_journal_unfinished(db) && vdb_journal_cut_back(db) != 0) rc = -1;
    if (rc != 0) {
        const int code = vdb_error;
        let_go(db, VDB_LOCK_WRITER);
        set_writer(db, 0);
        vdb_error = code;
        return -1;
    }
    return 0;
}

void vdb_db_unlock(VdbDatabase* db, int level) {
    if (db == nullptr || db->stream == nullptr || db == vdb_engine.temp_db || !db->locks) return;
    if (level == FLO_READ) {
        if (db->reads > 0) --db->reads;
        if (db->reads == 0 && db->lock_level == FLO_READ) {
            fl_range_try(db->stream, VDB_LOCK_SHARED, 1, FLO_NONE);
            db->lock_level = FLO_NONE;
        }
        return;
    }
    if (!db->writer || db->tx_open) return;
    const int kept = vdb_error;
    vdb_page_reserve_end(db);
    if (vdb_journal_flush(db) != 0) vdb_journal_forget_held(db);
    free_private(db);
    if (db->lock_level == FLO_WRITE && db->reads == 0) {
        // After a commit nothing is read: the shared, writer and pending
        // locks (three bytes side by side) go with one request.
        static_assert(VDB_LOCK_WRITER == VDB_LOCK_SHARED + 1 && VDB_LOCK_PENDING == VDB_LOCK_SHARED + 2);
        db->lock_level = FLO_NONE;
        fl_range_try(db->stream, VDB_LOCK_SHARED, 3, FLO_NONE);
    } else {
        exclusive_leave(db);
        // A read of this connection that began under the writer lock and
        // goes on (none does between the calls of the interface: a query's
        // rows are copied out before its execution returns) holds the shared
        // lock from now on, taken before the writer lock goes, so that no
        // commit of another connection changes the file under it. Nothing
        // but a writer holds the shared lock exclusively, so the request is
        // granted at once.
        if (db->reads > 0 && db->lock_level == FLO_NONE) {
            const int code = vdb_error;
            if (fl_range_try(db->stream, VDB_LOCK_SHARED, 1, FLO_READ) == 0 ||
                wait_lock(db, VDB_LOCK_SHARED, FLO_READ) == 0) {
                db->lock_level = FLO_READ;
            }
            vdb_error = code;
        }
        let_go(db, VDB_LOCK_WRITER);
    }
    db->spilled = 0;
    db->collecting = 0;
    set_writer(db, 0);
    db->journal_end = -1;
    vdb_error = kept;
}

int vdb_db_private(const VdbDatabase* db) {
    // Holding the file exclusively (a commit, a spill, an undo of what an
    // ended process left), the connection writes the file itself.
    return db != nullptr && db->locks && db->writer && !db->spilled && db->lock_level != FLO_WRITE &&
           db->journal != nullptr && db != vdb_engine.temp_db;
}

int vdb_db_in_memory(const VdbDatabase* db) { return vdb_db_private(db) || (db != nullptr && db->collecting); }

int vdb_db_write_collected(VdbDatabase* db) {
    if (db == nullptr || !db->collecting) return 0;
    const int rc = write_collected(db);
    db->collecting = 0;
    return rc;
}

int vdb_db_publish(VdbDatabase* db) {
    if (vdb_upper_write_back(db) != 0) return -1;
    if (db->collecting) return vdb_db_write_collected(db);
    if (!vdb_db_private(db) || db->pages == nullptr) return 0;
    // The journal is on disk before the readers are kept out.
    if (vdb_journal_sync(db) != 0) return -1;
    if (exclusive_enter(db, true) != 0) return -1;
    return write_private(db, true);
}

int vdb_db_published(VdbDatabase* db) {
    if (db == nullptr || db->stream == nullptr || db->readonly) return 0;
    SharedState state;
    if (read_shared_state(db, &state) != 0) return -1;
    if (!db->spilled && state.write_mark == 0) return 0;
    state.write_mark = 0;
    state.changes = next_change(state.changes);
    if (write_shared_state(db, state) != 0) return -1;
    db->change_seen = state.changes;
    return 0;
}

namespace {

// FNV-1a over a page's bytes; in the header's page the shared words count as
// zeros (a commit sets the write mark in them, and clears it and counts the
// change after its pages are on the disk).
uint64_t page_check_hash(const uint8_t* bytes, long block) {
    uint8_t masked[VDB_PAGE_SIZE];
    if (block == 0) {
        std::memcpy(masked, bytes, sizeof masked);
        std::memset(masked + VDB_HEADER_CHANGES, 0, VDB_HEADER_WRITE_MARK + 2 - VDB_HEADER_CHANGES);
        bytes = masked;
    }
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (int i = 0; i < VDB_PAGE_SIZE; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
    return hash;
}

}  // namespace

int vdb_db_commit_pages(VdbDatabase* db, VdbPageCheck* out, int most) {
    if (!vdb_db_private(db) || db->collecting || db->reserve_next != 0 || db->pages == nullptr) return -1;
    const VdbPrivatePages& pages = *db->pages;
    if (pages.spill != nullptr || pages.blocks.size() > static_cast<size_t>(most)) return -1;
    int count = 0;
    for (const auto& entry : pages.blocks) {
        const long block = entry.first;
        if (pages.end - block < VDB_PAGE_SIZE) return -1;
        out[count++] = VdbPageCheck{static_cast<int32_t>(block), page_check_hash(entry.second->bytes, block)};
    }
    return count;
}

int vdb_page_check_matches(FILE* stream, const VdbPageCheck& check) {
    uint8_t bytes[VDB_PAGE_SIZE];
    if (check.position < 0 || check.position % VDB_PAGE_SIZE != 0 ||
        os_pread(stream, check.position, bytes, sizeof bytes) != static_cast<long>(sizeof bytes)) {
        return 0;
    }
    return page_check_hash(bytes, check.position) == check.hash ? 1 : 0;
}

void vdb_db_discard(VdbDatabase* db) {
    free_private(db);
    int kept = vdb_error;
    if (vdb_upper_hooks.forget_changed != nullptr) vdb_upper_hooks.forget_changed(db);
    VdbPageBuffer* spare = vdb_engine.default_buffer;
    if (spare != nullptr && spare->stream == db->stream) vdb_page_forget(spare);
    vdb_error = kept;
    vdb_cache_forget(db->stream, true);
}

// ---- Pages ------------------------------------------------------------------

int vdb_page_length(int32_t position) {
    return position == VDB_SYSTABS_FIRST ? VDB_SYSTABS_FIRST_LENGTH : VDB_PAGE_SIZE;
}

int vdb_is_page_position(int32_t position) {
    return position == VDB_SYSTABS_FIRST || (position >= VDB_PAGE_SIZE && position % VDB_PAGE_SIZE == 0);
}

int32_t vdb_page_of(int32_t position) {
    return position < VDB_PAGE_SIZE ? VDB_SYSTABS_FIRST : position - position % VDB_PAGE_SIZE;
}

int vdb_read_at(FILE* stream, long position, void* bytes, size_t n) {
    if (VdbDatabase* db = private_of(stream); db != nullptr) return private_read(db, position, bytes, n);
    if (VdbDatabase* db = held_of(stream); db != nullptr) return private_read(db, position, bytes, n);
    if (is_cached_stream(stream)) return file_pread(stream, position, bytes, n);
    if (position < 0 || sys_fseek(stream, position, SEEK_SET) != 0 ||
        std::fread(bytes, 1, n, stream) != n) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    return 0;
}

int vdb_write_at(FILE* stream, long position, const void* bytes, size_t n) {
    if (VdbDatabase* db = private_of(stream); db != nullptr) return private_write(db, position, bytes, n);
    if (VdbDatabase* db = held_of(stream); db != nullptr) return held_write(db, position, bytes, n);
    if (journal_first(stream) != 0) return -1;
    cache_patch(stream, position, bytes, n);
    if (sys_fseek(stream, position, SEEK_SET) != 0 || os_write(stream, bytes, n) != 0) {
        // What reached the file is not known.
        vdb_cache_forget(stream, true);
        return vdb_io_failed(stream);
    }
    return 0;
}

namespace {

int file_pread(FILE* stream, long position, void* bytes, size_t n) {
    if (position < 0) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    const long block = position - position % VDB_PAGE_SIZE;
    if (n > 0 && position + static_cast<long>(n) <= block + VDB_PAGE_SIZE && is_cached_stream(stream)) {
        if (const uint8_t* cached = load_block(stream, block); cached != nullptr) {
            std::memcpy(bytes, cached + (position - block), n);
            return 0;
        }
    }
    if (os_pread(stream, position, bytes, n) != static_cast<long>(n)) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    return 0;
}

}  // namespace

int vdb_pread(FILE* stream, long position, void* bytes, size_t n) {
    if (VdbDatabase* db = private_of(stream); db != nullptr) return private_read(db, position, bytes, n);
    if (VdbDatabase* db = held_of(stream); db != nullptr) return private_read(db, position, bytes, n);
    return file_pread(stream, position, bytes, n);
}

int vdb_pwrite(FILE* stream, long position, const void* bytes, size_t n) {
    if (VdbDatabase* db = private_of(stream); db != nullptr) return private_write(db, position, bytes, n);
    if (VdbDatabase* db = held_of(stream); db != nullptr) return held_write(db, position, bytes, n);
    if (journal_first(stream) != 0) return -1;
    cache_patch(stream, position, bytes, n);
    if (os_pwrite(stream, position, bytes, n) == 0) return 0;
    vdb_cache_forget(stream, true);
    return vdb_io_failed(stream);
}

int vdb_page_read(FILE* stream, int32_t position, VdbPageBuffer* buffer) {
    if (buffer->stream == stream && buffer->position == position) return 0;
    if (!vdb_is_page_position(position)) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    if (vdb_page_write_back(buffer) != 0) return -1;
    vdb_page_forget(buffer);
    int length = vdb_page_length(position);
    if (vdb_pread(stream, position, buffer->bytes, static_cast<size_t>(length)) != 0) return -1;
    std::memset(buffer->bytes + length, 0, static_cast<size_t>(VDB_PAGE_SIZE - length));
    buffer->stream = stream;
    buffer->position = position;
    return 0;
}

int vdb_page_write_back(VdbPageBuffer* buffer) {
    if (buffer->dirty == 0) return 0;
    buffer->dirty = 0;
    if (buffer->stream == nullptr || !vdb_is_page_position(buffer->position)) return 0;
    if (vdb_pwrite(buffer->stream, buffer->position, buffer->bytes,
                     static_cast<size_t>(vdb_page_length(buffer->position))) != 0 ||
        (os_flush(buffer->stream) != 0 && vdb_io_failed(buffer->stream) != 0)) {
        // The buffer no longer stands for its page: what it held is not in the
        // file, and nothing may be added to it as if it were.
        vdb_page_forget(buffer);
        return -1;
    }
    vdb_fault_point("page.written");
    return 0;
}

int vdb_page_fresh(FILE* stream, int32_t position, VdbPageBuffer* buffer) {
    if (vdb_page_write_back(buffer) != 0) return -1;
    buffer->stream = stream;
    buffer->position = position;
    std::memset(buffer->bytes, 0, sizeof buffer->bytes);
    buffer->dirty = 1;
    return 0;
}

void vdb_page_forget(VdbPageBuffer* buffer) {
    buffer->stream = nullptr;
    buffer->position = VDB_NO_PAGE;
    buffer->dirty = 0;
}

// 1 when a link word may name the next page of a chain or of the free list.
static bool is_link(int32_t link) {
    return link == 0 || (link >= VDB_PAGE_SIZE && link % VDB_PAGE_SIZE == 0);
}

int32_t vdb_page_link(const VdbPageBuffer* buffer) {
    int32_t link = vdb_get_i32(buffer->bytes);
    if (!is_link(link)) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    return link;
}

int vdb_page_row_count(const VdbPageBuffer* buffer, int row_length) {
    int count = vdb_get_i16(buffer->bytes + 4);
    if (count < 0 || row_length <= 0 ||
        VDB_PAGE_HEADER + static_cast<long>(count) * row_length > vdb_page_length(buffer->position)) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    return count;
}

// Pages a spilled transaction sets aside at once past the end of the file.
constexpr long kReserveBatch = 64;

// Pages of the free list, from its head, that follow each other in the list
// and in the file (at most kReserveBatch), and the link after the last; 0
// when they cannot be read.
long free_run(FILE* stream, int32_t head, int32_t* after) {
    uint8_t word[4];
    long count = 0;
    for (int32_t page = head; count < kReserveBatch;) {
        if (vdb_pread(stream, page, word, sizeof word) != 0) return 0;
        const int32_t link = vdb_get_i32(word);
        if (!is_link(link)) return 0;
        ++count;
        *after = link;
        if (link != page + VDB_PAGE_SIZE) break;
        page = link;
    }
    return count;
}

int32_t vdb_page_alloc(VdbDatabase* db) {
    FILE* stream = db->stream;
    uint8_t word[4];
    int32_t head = 0;
    if (db->reserve_next == 0) {
        if (vdb_pread(stream, VDB_HEADER_FREE_LIST, word, sizeof word) != 0) return -1;
        head = vdb_get_i32(word);
    }
    int32_t next = 0;
    int32_t page;
    long length = -1;
    long run = 0;
    if (head != 0) {
        if (!is_link(head) || vdb_pread(stream, head, word, sizeof word) != 0) {
            vdb_error = VDB_E_DAMAGED;
            return -1;
        }
        next = vdb_get_i32(word);
        if (!is_link(next) || next == head) {
            vdb_error = VDB_E_DAMAGED;
            return -1;
        }
        page = head;
        // A spilled transaction that writes the file directly (it collects
        // its pages in memory unless a write of them failed) takes a run of
        // the list's pages at once: one write of their zeros and one of the
        // list's head instead of two writes a page.
        if (db->locks && db->writer && db->spilled && db != vdb_engine.temp_db && private_of(stream) == nullptr) {
            int32_t after = 0;
            run = free_run(stream, head, &after);
            if (run > 1 && after != head) {
                next = after;
            } else {
                run = 0;
            }
        }
    } else if (db->reserve_next != 0) {
        page = static_cast<int32_t>(db->reserve_next);
    } else {
        length = vdb_file_length(stream);
        // A partial page at the end (an allocation cut short) is left as it is.
        long rounded = (length + VDB_PAGE_SIZE - 1) / VDB_PAGE_SIZE * VDB_PAGE_SIZE;
        if (length < VDB_INITIAL_SIZE || rounded > INT32_MAX - VDB_PAGE_SIZE) {
            vdb_error = VDB_E_DAMAGED;
            return -1;
        }
        page = static_cast<int32_t>(rounded);
    }
    if (vdb_journal_alloc(db, page) != 0) return -1;
    // The page has its place in the file before anything links to it: a page
    // the disk has no room for (a full disk) is cut off again and the
    // allocation fails. A page past the end of a file written directly has
    // its space set aside without being written, so that it is written once,
    // with its rows; a page of the free list, of a transaction's private
    // pages or of the temporary database's pages held in memory, is written
    // as zeros.
    // A spilled transaction keeps every other process out of the file until
    // it ends, so it sets room aside for many pages with one call and cuts
    // off what it did not use when it ends.
    if (head == 0 && db->reserve_next != 0) {
        db->reserve_next += VDB_PAGE_SIZE;
        if (db->reserve_next >= db->reserve_end) db->reserve_next = db->reserve_end = db->reserve_listed = 0;
    } else if (run > 1) {
        static const uint8_t zeros[kReserveBatch * VDB_PAGE_SIZE] = {};
        if (vdb_pwrite(stream, page, zeros, static_cast<size_t>(run * VDB_PAGE_SIZE)) != 0 ||
            (os_flush(stream) != 0 && vdb_io_failed(stream) != 0)) {
            vdb_cache_forget(stream, true);
            return -1;
        }
    } else if (length >= 0 && (private_of(stream) == nullptr || db->collecting) && held_of(stream) == nullptr) {
        // (A spilled transaction that collects its pages in memory sets the
        // room aside all the same: a full disk fails the statement that
        // needs the page, not a later write-out.)
        const bool batch = db->locks && db->writer && db->spilled && db != vdb_engine.temp_db;
        if (batch && os_reserve(stream, page, kReserveBatch * VDB_PAGE_SIZE) == 0) {
            db->reserve_next = page + VDB_PAGE_SIZE;
            db->reserve_end = page + kReserveBatch * VDB_PAGE_SIZE;
        } else if (os_reserve(stream, page, VDB_PAGE_SIZE) != 0) {
            // No room for the page (nor for the batch).
            vdb_io_failed(stream);
            vdb_cache_forget(stream, true);
            os_truncate(stream, length);
            return -1;
        }
    } else {
        static const uint8_t zero[VDB_PAGE_SIZE] = {};
        if (vdb_pwrite(stream, page, zero, sizeof zero) != 0 ||
            (os_flush(stream) != 0 && vdb_io_failed(stream) != 0)) {
            vdb_cache_forget(stream, true);
            return -1;
        }
        // Zeros held in memory: the page goes into the file before the pages
        // that may link to it (write_pages).
        if (VdbDatabase* held = private_of(stream); held != nullptr && held->pages != nullptr) {
            held->pages->mark_allocated(page);
        }
    }
    if (head != 0) {
        vdb_put_i32(word, next);
        if (vdb_pwrite(stream, VDB_HEADER_FREE_LIST, word, sizeof word) != 0) return -1;
        // The list's last page was taken: the list is empty.
        if (next == 0) db->free_tail = VDB_HEADER_FREE_LIST;
        if (run > 1) {
            db->reserve_next = page + VDB_PAGE_SIZE;
            db->reserve_end = page + run * VDB_PAGE_SIZE;
            db->reserve_listed = 1;
        }
    }
    return page;
}

// Puts the pages of a run taken from the free list and not handed out back
// at the list's head: their links first, in one write, then the head. What
// cannot be written stays as zero pages nothing links to.
static void return_free_run(VdbDatabase* db) {
    const int kept = vdb_error;
    uint8_t word[4];
    if (vdb_pread(db->stream, VDB_HEADER_FREE_LIST, word, sizeof word) == 0) {
        const int32_t head = vdb_get_i32(word);
        const long count = (db->reserve_end - db->reserve_next) / VDB_PAGE_SIZE;
        std::vector<uint8_t> pages(static_cast<size_t>(count * VDB_PAGE_SIZE), 0);
        for (long i = 0; i < count; ++i) {
            const long link = i + 1 < count ? db->reserve_next + (i + 1) * VDB_PAGE_SIZE : head;
            vdb_put_i32(pages.data() + i * VDB_PAGE_SIZE, static_cast<int32_t>(link));
        }
        vdb_put_i32(word, static_cast<int32_t>(db->reserve_next));
        if (vdb_pwrite(db->stream, db->reserve_next, pages.data(), pages.size()) == 0) {
            vdb_pwrite(db->stream, VDB_HEADER_FREE_LIST, word, sizeof word);
        }
        os_flush(db->stream);
    }
    vdb_error = kept;
}

void vdb_page_reserve_end(VdbDatabase* db) {
    if (db == nullptr || db->reserve_next == 0) return;
    const int kept_errno = errno;
    if (db->reserve_listed) {
        return_free_run(db);
        db->reserve_next = db->reserve_end = db->reserve_listed = 0;
        errno = kept_errno;
        return;
    }
    // What cannot be cut off stays as zero pages nothing links to.
    os_truncate(db->stream, db->reserve_next);
    vdb_cache_forget(db->stream, true);
    db->reserve_next = db->reserve_end = 0;
    errno = kept_errno;
}

// Pages read with one call while a chain is walked to its end: a run starts
// at kChainRun blocks and doubles, up to kChainRunMost, while the chain goes
// on just past the run before it (a table's pages mostly follow each other
// in the file, and the walk over a long table, which the first insert of a
// process makes, then takes few calls); a link elsewhere starts small again.
constexpr long kChainRun = 32;
constexpr long kChainRunMost = 512;

int32_t vdb_chain_last(FILE* stream, int32_t first) {
    if (first < VDB_PAGE_SIZE || !is_link(first)) {
        vdb_error = VDB_E_DAMAGED;
        return 0;
    }
    VdbChainGuard guard;
    if (vdb_chain_guard_init(&guard, stream) != 0) return 0;
    // Blocks a transaction changed (or the temporary database holds) are read
    // where they are kept; every other link word is the file's, read in runs
    // of blocks that stay outside the page cache: a walk over a long table
    // would otherwise fill the cache with pages only their first four bytes
    // were wanted of.
    VdbDatabase* db = private_of(stream);
    if (db == nullptr) db = held_of(stream);
    const VdbPrivatePages* pages = db != nullptr ? db->pages : nullptr;
    static uint8_t run[kChainRunMost * VDB_PAGE_SIZE];
    long run_first = -1, run_end = -1;  // the blocks the run holds: [run_first, run_end)
    long run_blocks = kChainRun;
    uint8_t word[4];
    for (int32_t page = first;;) {
        const bool kept = pages != nullptr && (pages->blocks.count(page) != 0 || pages->place_of(page) >= 0);
        if (kept) {
            if (vdb_pread(stream, page, word, sizeof word) != 0) return 0;
        } else {
            if (page < run_first || page + static_cast<long>(sizeof word) > run_end) {
                const bool onward = run_end >= 0 && page >= run_end && page < run_end + run_blocks * VDB_PAGE_SIZE;
                run_blocks = onward ? std::min(run_blocks * 2, kChainRunMost) : kChainRun;
                const long got = os_pread(stream, page, run, static_cast<size_t>(run_blocks * VDB_PAGE_SIZE));
                if (got < static_cast<long>(sizeof word)) {
                    vdb_error = VDB_E_DAMAGED;
                    return 0;
                }
                run_first = page;
                run_end = page + got;
            }
            std::memcpy(word, run + (page - run_first), sizeof word);
        }
        const int32_t link = vdb_get_i32(word);
        if (link == 0) return page;
        if (!is_link(link) || vdb_chain_guard_step(&guard) != 0) {
            vdb_error = VDB_E_DAMAGED;
            return 0;
        }
        page = link;
    }
}

int vdb_free_list_append(VdbDatabase* db, int32_t first) {
    FILE* stream = db->stream;
    if (first == 0 || !is_link(first)) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    VdbChainGuard guard;
    if (vdb_chain_guard_init(&guard, stream) != 0) return -1;
    int32_t link_position = VDB_HEADER_FREE_LIST;
    uint8_t word[4];
    // The temporary database, which only this process writes and nothing
    // rolls back, remembers where its list ends instead of walking it; the
    // remembered end still has to end the list.
    const bool temp = db == vdb_engine.temp_db;
    if (temp && db->free_tail != 0 && db->free_tail != first &&
        vdb_pread(stream, db->free_tail, word, sizeof word) == 0 && vdb_get_i32(word) == 0) {
        link_position = db->free_tail;
    }
    for (;;) {
        if (vdb_pread(stream, link_position, word, sizeof word) != 0) return -1;
        int32_t link = vdb_get_i32(word);
        if (link == 0) break;
        // The chain is on the list already, or the list is damaged.
        if (!is_link(link) || link == first || vdb_chain_guard_step(&guard) != 0) {
            vdb_error = VDB_E_DAMAGED;
            return -1;
        }
        link_position = link;
    }
    if (vdb_journal_free(db, link_position, first) != 0) return -1;
    vdb_put_i32(word, first);
    if (temp) db->free_tail = 0;
    if (vdb_pwrite(stream, link_position, word, sizeof word) != 0) return -1;
    if (temp) {
        int kept = vdb_error;
        db->free_tail = vdb_chain_last(stream, first);
        vdb_error = kept;
    }
    return 0;
}

namespace {

// The page count the last guard of a file found it to hold, for the last
// few files: the next guard of such a file starts from it, so that the
// statements of a session that each walk a chain of a few pages ask the
// system for the file's length only when a walk passes it. A count that is
// out of date (the file grew or shrank, or the stream was closed and another
// opened at its address) only decides when the length is asked for: a chain
// is refused only by a length asked for during its own walk.
struct GuardMemo {
    FILE* stream = nullptr;
    long limit = 0;
};
constexpr size_t kGuardMemos = 4;
GuardMemo g_guard_memos[kGuardMemos];
size_t g_guard_memo_next = 0;

}  // namespace

int vdb_chain_guard_init(VdbChainGuard* guard, FILE* stream) {
    // The file's length is asked for at the first step past the first page
    // (most chains of a statement are one page long), or past the count the
    // file's last guard found.
    guard->stream = stream;
    guard->limit = 1;
    guard->steps = 0;
    for (const GuardMemo& m : g_guard_memos) {
        if (stream != nullptr && m.stream == stream) guard->limit = std::max(1L, m.limit);
    }
    return 0;
}

int vdb_chain_guard_step(VdbChainGuard* guard) {
    if (++guard->steps <= guard->limit) return 0;
    // The file may have grown while the chain was walked.
    long length = vdb_file_length(guard->stream);
    guard->limit = length < 0 ? 0 : length / VDB_PAGE_SIZE + 1;
    GuardMemo* memo = nullptr;
    for (GuardMemo& m : g_guard_memos) {
        if (m.stream == guard->stream) memo = &m;
    }
    if (memo == nullptr) {
        memo = &g_guard_memos[g_guard_memo_next];
        g_guard_memo_next = (g_guard_memo_next + 1) % kGuardMemos;
    }
    *memo = GuardMemo{guard->stream, guard->limit};
    if (guard->steps <= guard->limit) return 0;
    vdb_error = VDB_E_DAMAGED;
    return -1;
}
