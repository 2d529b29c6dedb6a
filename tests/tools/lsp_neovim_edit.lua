-- Neovim's own LSP client edits with dctl lsp: applies the quick fix of
-- FILE's first problem that has one, renames the daemon tag at the first
-- <dyndb-commit> (and tries a name that is taken), and lists FILE's outline
-- and the tree's symbols matching "acs". Writes what it sees to OUT.
local out = assert(io.open(os.getenv('OUT'), 'w'))
local function say(fmt, ...) out:write(string.format(fmt, ...) .. '\n') end
local function fail(what)
  say('FAILED: %s', what)
  out:close()
  vim.cmd('cquit 1')
end
local client_id = vim.lsp.start_client({
  name = 'dctl',
  cmd = { os.getenv('DCTL'), 'lsp' },
  root_dir = os.getenv('ROOT'),
})
if not client_id then fail('no client') end
local client = vim.lsp.get_client_by_id(client_id)
local enc = 'utf-16'
vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('FILE')))
local buf = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(buf, client_id)
if not vim.wait(20000, function() return #vim.diagnostic.get(buf) > 0 end, 20) then fail('no diagnostics') end
local uri = vim.uri_from_bufnr(buf)
local function ask(method, params)
  local r = client.request_sync(method, params, 10000, buf)
  if not r then fail(method .. ': no answer') end
  return r.err, r.result
end
local function base(u) return vim.fn.fnamemodify(vim.uri_to_fname(u), ':t') end

-- The quick fix: asked for the range of the diagnostic, as an editor's menu does.
local fixed = false
for _, d in ipairs(vim.diagnostic.get(buf)) do
  local lsp_d = vim.lsp.diagnostic.get_line_diagnostics(buf, d.lnum)[1]
  local _, actions = ask('textDocument/codeAction', {
    textDocument = { uri = uri },
    range = { start = { line = d.lnum, character = d.col }, ['end'] = { line = d.end_lnum, character = d.end_col } },
    context = { diagnostics = { lsp_d }, only = { 'quickfix' } },
  })
  if actions and #actions > 0 then
    say('problem %d:%d [%s] %s', d.lnum + 1, d.col + 1, tostring(d.code), d.message)
    for _, a in ipairs(actions) do say('action %s: %s', a.kind, a.title) end
    vim.lsp.util.apply_workspace_edit(actions[1].edit, enc)
    say('fixed line %d: %s', d.lnum + 1, vim.api.nvim_buf_get_lines(buf, d.lnum, d.lnum + 1, false)[1])
    fixed = true
    break
  end
end
if not fixed then fail('no quick fix') end

-- Rename at the first <dyndb-commit>'s text.
local lines = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
local at
for i, l in ipairs(lines) do
  local c = l:find('<dyndb-commit>', 1, true)
  if c then at = { line = i - 1, character = c - 1 + #'<dyndb-commit>' + 1 } break end
end
if not at then fail('no <dyndb-commit>') end
local err, edit = ask('textDocument/rename', { textDocument = { uri = uri }, position = at, newName = 'acsd' })
say('rename to acsd: %s', err and err.message or 'accepted')
err, edit = ask('textDocument/rename', { textDocument = { uri = uri }, position = at, newName = 'rtmd2' })
if err or not edit then fail('rename: ' .. (err and err.message or 'no edit')) end
vim.lsp.util.apply_workspace_edit(edit, enc)
local changed = {}
for _, b in ipairs(vim.api.nvim_list_bufs()) do
  if vim.api.nvim_buf_is_loaded(b) then
    for i, l in ipairs(vim.api.nvim_buf_get_lines(b, 0, -1, false)) do
      if l:find('rtmd2', 1, true) then
        table.insert(changed, string.format('renamed %s:%d: %s', vim.fn.fnamemodify(vim.api.nvim_buf_get_name(b), ':t'), i, vim.trim(l)))
      end
    end
  end
end
table.sort(changed)
for _, l in ipairs(changed) do say('%s', l) end

-- The outline, one line a symbol, indented by depth.
local _, symbols = ask('textDocument/documentSymbol', { textDocument = { uri = uri } })
local function outline(list, depth)
  for _, s in ipairs(list or {}) do
    say('%s%s %s%s', string.rep('  ', depth), vim.lsp.protocol.SymbolKind[s.kind] or s.kind, s.name,
      s.detail and s.detail ~= '' and (' (' .. s.detail .. ')') or '')
    outline(s.children, depth + 1)
  end
end
outline(symbols, 0)

local _, found = ask('workspace/symbol', { query = 'acs' })
local names = {}
for _, s in ipairs(found or {}) do
  table.insert(names, string.format('workspace %s %s %s:%d', vim.lsp.protocol.SymbolKind[s.kind] or s.kind, s.name,
    base(s.location.uri), s.location.range.start.line + 1))
end
table.sort(names)
for _, l in ipairs(names) do say('%s', l) end
out:close()
vim.lsp.stop_client(client_id)
vim.cmd('qall!')
