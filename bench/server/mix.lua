-- wrk script of the load test: 70% board reads (top 10 and around me, half each), 20% score
-- posts and 10% slot writes, by the 100,000 seeded accounts. Run with one connection per thread
-- (-t N -c N): a thread then has one request in flight, so it knows what each answer belongs to,
-- and it owns a range of accounts, so the slot versions it keeps are never changed by another.
-- Arguments: the number of threads, and "reads" for board reads only (the warm-up, which leaves
-- the slot versions as seeded).

local boards = {
  {"lumen.leaderboard.stars_s", 14400}, {"lumen.leaderboard.stars_b", 6000},
  {"lumen.leaderboard.endless_best", 999999999}, {"bench.board_4", 999999999},
  {"bench.board_5", 999999999}, {"bench.board_6", 999999999}, {"bench.board_7", 999999999},
  {"bench.board_8", 999999999}, {"bench.board_9", 999999999}, {"bench.board_10", 999999999},
}
local accounts = 100000
local threads = {}
local next_id = 0

function setup(thread)
  thread:set("thread_id", next_id)
  next_id = next_id + 1
  table.insert(threads, thread)
end

local function token(account)
  return string.format("be%062x", account)
end

local function slot_data()
  -- 1 KiB of bytes as Base64 (1368 characters)
  return string.rep("QUJD", 342)
end

function init(args)
  local count = tonumber(args[1]) or 1
  reads_only = args[2] == "reads"
  local share = math.floor(accounts / count)
  first_account = thread_id * share + 1
  last_account = first_account + share - 1
  math.randomseed(thread_id * 7919 + 17)
  versions = {}
  data = slot_data()
  kind = nil
  reads, posts, writes, conflicts, failures = 0, 0, 0, 0, 0
end

function request()
  local account = math.random(first_account, last_account)
  local board = boards[math.random(#boards)]
  local headers = {["Authorization"] = "Bearer " .. token(account), ["Content-Type"] = "application/json"}
  local r = reads_only and 0 or math.random()
  if r < 0.35 then
    kind = "read"
    return wrk.format("GET", "/v1/boards/" .. board[1] .. "/top?limit=10", {})
  elseif r < 0.70 then
    kind = "read"
    return wrk.format("GET", "/v1/boards/" .. board[1] .. "/around-me?radius=5", headers)
  elseif r < 0.90 then
    kind = "post"
    local score = math.floor(board[2] * math.random())
    return wrk.format("POST", "/v1/boards/" .. board[1] .. "/scores", headers, '{"score":' .. score .. '}')
  else
    kind = "write"
    slot_account = account
    local body = '{"base_version":' .. (versions[account] or 1) .. ',"data":"' .. data ..
                 '","description":"stage 12","played_ms":3600000}'
    return wrk.format("PUT", "/v1/slots/s1", headers, body)
  end
end

function response(status, headers, body)
  if kind == "write" then
    -- The new version (200), or the server's copy (409): the next write names it.
    local version = body:match('"version":(%d+)')
    if version then versions[slot_account] = tonumber(version) end
    if status == 409 then conflicts = conflicts + 1 end
  end
  if status ~= 200 and status ~= 409 then
    failures = failures + 1
  elseif kind == "read" then
    reads = reads + 1
  elseif kind == "post" then
    posts = posts + 1
  else
    writes = writes + 1
  end
end

function done(summary, latency, requests)
  local totals = {reads = 0, posts = 0, writes = 0, conflicts = 0, failures = 0}
  for _, thread in ipairs(threads) do
    for name, _ in pairs(totals) do totals[name] = totals[name] + (thread:get(name) or 0) end
  end
  local seconds = summary.duration / 1e6
  io.write(string.format("wrk_requests %d\n", summary.requests))
  io.write(string.format("wrk_seconds %.3f\n", seconds))
  io.write(string.format("wrk_rps %.1f\n", summary.requests / seconds))
  io.write(string.format("wrk_p50_ms %.3f\n", latency:percentile(50) / 1000))
  io.write(string.format("wrk_p99_ms %.3f\n", latency:percentile(99) / 1000))
  io.write(string.format("wrk_socket_errors %d\n", summary.errors.connect + summary.errors.read +
                         summary.errors.write + summary.errors.timeout))
  for name, value in pairs(totals) do io.write(string.format("wrk_%s %d\n", name, value)) end
end
