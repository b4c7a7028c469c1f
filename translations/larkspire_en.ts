<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Exporters</name>
    <message>
        <source>导出已取消。</source>
        <translation>Export cancelled.</translation>
    </message>
    <message>
        <source>-电话</source>
        <translation>-phones</translation>
    </message>
    <message>
        <source>-邮件地址</source>
        <translation>-emails</translation>
    </message>
    <message>
        <source>-网址</source>
        <translation>-websites</translation>
    </message>
    <message>
        <source>磁盘空间不足（%1）</source>
        <translation>Not enough disk space (%1)</translation>
    </message>
    <message>
        <source>无法写入文件夹“%1”：%2</source>
        <translation>Cannot write to the folder &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>写入文件“%1”失败：%2</source>
        <translation>Writing the file &quot;%1&quot; failed: %2</translation>
    </message>
    <message>
        <source>写入文件“%1”失败。</source>
        <translation>Writing the file &quot;%1&quot; failed.</translation>
    </message>
    <message>
        <source>无法创建Excel文件。</source>
        <translation>Cannot create the Excel file.</translation>
    </message>
    <message>
        <source>没有可导出的电话号码。</source>
        <translation>There are no phone numbers to export.</translation>
    </message>
    <message>
        <source>没有可导出的邮件地址。</source>
        <translation>There are no e-mail addresses to export.</translation>
    </message>
    <message>
        <source>没有可导出的网址。</source>
        <translation>There are no websites to export.</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>电话</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>网址</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>邮件地址</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>  类别</source>
        <translation>  Category</translation>
    </message>
    <message>
        <source>采集关键词</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>采集时间</source>
        <translation>Collected</translation>
    </message>
    <message>
        <source>每个文件的条数必须是大于0的整数。</source>
        <translation>The number of listings per file must be a whole number greater than 0.</translation>
    </message>
    <message>
        <source>导出数据</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>没有可导出的数据。</source>
        <translation>There is nothing to export.</translation>
    </message>
    <message>
        <source>无法创建文件夹“%1”。</source>
        <translation>Cannot create the folder &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>
已写完并保留的文件（%1个）：%2</source>
        <translation>
Files written completely and kept (%1): %2</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>评分</source>
        <translation>Rating</translation>
    </message>
    <message>
        <source>评论数</source>
        <translation>Reviews</translation>
    </message>
    <message>
        <source>价格</source>
        <translation>Price</translation>
    </message>
    <message>
        <source>地图链接</source>
        <translation>Map link</translation>
    </message>
    <message>
        <source>纬度</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>经度</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>地点编号</source>
        <translation>Place ID</translation>
    </message>
    <message>
        <source>营业时间</source>
        <translation>Hours</translation>
    </message>
    <message>
        <source>营业状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>广告</source>
        <translation>Ad</translation>
    </message>
    <message>
        <source>简介</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Plus Code</source>
        <translation>Plus Code</translation>
    </message>
</context>
<context>
    <name>ShownText</name>
    <message>
        <source>永久停业</source>
        <translation>Closed permanently</translation>
    </message>
    <message>
        <source>暂时停业</source>
        <translation>Closed temporarily</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
</context>
<context>
    <name>TEdgeBrowser</name>
    <message>
        <source>The operation completed successfully.</source>
        <translation>The operation completed successfully.</translation>
    </message>
    <message>
        <source>The system cannot find the file specified.</source>
        <translation>The engine program (QtWebEngineProcess) was not found.</translation>
    </message>
    <message>
        <source>Access is denied.</source>
        <translation>The browser profile folder cannot be written.</translation>
    </message>
    <message>
        <source>Unspecified error</source>
        <translation>Unspecified error</translation>
    </message>
    <message>
        <source>The engine&apos;s sandbox cannot run as root; start the program with QTWEBENGINE_DISABLE_SANDBOX=1 or as another user.</source>
        <translation>The engine&apos;s sandbox cannot run as root; start the program with QTWEBENGINE_DISABLE_SANDBOX=1 or as another user.</translation>
    </message>
</context>
<context>
    <name>TExportFrm</name>
    <message>
        <source>数据导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>开始导出</source>
        <translation>Start export</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>选择文件夹并开始导出</source>
        <translation>Choose a folder and start the export</translation>
    </message>
    <message>
        <source>关闭这个窗口</source>
        <translation>Close this window</translation>
    </message>
    <message>
        <source>导出文件格式</source>
        <translation>File format</translation>
    </message>
    <message>
        <source>导出到Excel</source>
        <translation>Export to Excel</translation>
    </message>
    <message>
        <source>每条数据一行的Excel工作簿（.xlsx）</source>
        <translation>An Excel workbook (.xlsx), one listing a row</translation>
    </message>
    <message>
        <source>导出电话到Txt文件</source>
        <translation>Export phones to a text file</translation>
    </message>
    <message>
        <source>电话号码的文本文件，每行一个</source>
        <translation>A text file of phone numbers, one a line</translation>
    </message>
    <message>
        <source>导出到VCF(VCard)</source>
        <translation>Export to VCF (vCard)</translation>
    </message>
    <message>
        <source>通讯录名片文件（vCard 3.0），可导入手机或邮件程序</source>
        <translation>Contact cards (vCard 3.0) for a phone or a mail program</translation>
    </message>
    <message>
        <source>导出邮件地址到Txt文件</source>
        <translation>Export e-mail addresses to a text file</translation>
    </message>
    <message>
        <source>邮件地址的文本文件，每行一个</source>
        <translation>A text file of e-mail addresses, one a line</translation>
    </message>
    <message>
        <source>导出网址到Txt文件</source>
        <translation>Export websites to a text file</translation>
    </message>
    <message>
        <source>网址的文本文件，每行一个</source>
        <translation>A text file of websites, one a line</translation>
    </message>
    <message>
        <source>导出到CSV(Excel兼容)</source>
        <translation>Export to CSV (Excel compatible)</translation>
    </message>
    <message>
        <source>UTF-8编码的CSV文件，Excel可以直接打开</source>
        <translation>A UTF-8 CSV file that Excel opens directly</translation>
    </message>
    <message>
        <source>每</source>
        <translation>Up to</translation>
    </message>
    <message>
        <source>每个文件最多的数据条数</source>
        <translation>The most listings one file holds</translation>
    </message>
    <message>
        <source>条一个文件</source>
        <translation>listings per file</translation>
    </message>
    <message>
        <source>每条的名称前加</source>
        <translation>Put before each name</translation>
    </message>
    <message>
        <source>加在每条数据名称前面的文字，可以不填</source>
        <translation>A text put before each listing&apos;s name; may be left empty</translation>
    </message>
    <message>
        <source>选择导出文件夹</source>
        <translation>Choose the export folder</translation>
    </message>
    <message>
        <source>没有可导出的数据。</source>
        <translation>There is nothing to export.</translation>
    </message>
    <message>
        <source>正在导出%1条数据…</source>
        <translation>Exporting %1 listings…</translation>
    </message>
    <message>
        <source>已写入%1个文件，已处理%2/%3条</source>
        <translation>%1 files written, %2/%3 listings done</translation>
    </message>
    <message>
        <source>导出已取消。</source>
        <translation>Export cancelled.</translation>
    </message>
    <message>
        <source>导出完成：共%1个文件，保存在“%2”。</source>
        <translation>Export finished: %1 files, saved in &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>只导出列表中显示的数据（按搜索和排序）</source>
        <translation>Only the listings the list shows (search and order applied)</translation>
    </message>
    <message>
        <source>只导出主窗口列表按当前搜索筛选出的数据，顺序与列表相同</source>
        <translation>Exports only the listings the main window's search leaves, in the list's order</translation>
    </message>
    <message>
        <source>要打开这个文件夹吗？</source>
        <translation>Open this folder?</translation>
    </message>
</context>
<context>
    <name>TGoogleMainFrm</name>
    <message>
        <source>已撤销删除，恢复了%1条数据。</source>
        <translation>Undone: %1 listings are back.</translation>
    </message>
    <message>
        <source>没有可撤销的删除。</source>
        <translation>Nothing to undo.</translation>
    </message>
    <message>
        <source>撤销删除(Ctrl+Z)</source>
        <translation>Undo delete (Ctrl+Z)</translation>
    </message>
    <message>
        <source>恢复上次清空的数据</source>
        <translation>Restore the last cleared list</translation>
    </message>
    <message>
        <source>确认要清空列表中的所有数据吗？清空后可用菜单“恢复上次清空的数据”找回。</source>
        <translation>Clear every listing in the list? You can bring them back with “Restore the last cleared list” in the menu.</translation>
    </message>
    <message>
        <source>列表已清空，地图窗口的自动采集已暂停；勾选“自动采集”可继续采集。</source>
        <translation>The list is cleared and the map window’s auto-collect is paused; tick “Auto-collect” to go on collecting.</translation>
    </message>
    <message>
        <source>没有可恢复的数据。</source>
        <translation>There is no cleared list to restore.</translation>
    </message>
    <message>
        <source>已恢复上次清空的%1条数据。</source>
        <translation>Restored %1 listings of the last cleared list.</translation>
    </message>
    <message>
        <source>设置无法保存到“%1”。</source>
        <translation>The settings cannot be saved to “%1”.</translation>
    </message>
    <message>
        <source>名称和地址相同去重</source>
        <translation>Same name and address are duplicates</translation>
    </message>
    <message>
        <source>网址相同去重</source>
        <translation>Same website is a duplicate</translation>
    </message>
    <message>
        <source>不要没有电话的数据</source>
        <translation>No listings without a phone</translation>
    </message>
    <message>
        <source>不要没有网址的数据</source>
        <translation>No listings without a website</translation>
    </message>
    <message>
        <source>打开地图采集</source>
        <translation>Open map and collect</translation>
    </message>
    <message>
        <source>补采邮件地址</source>
        <translation>Find e-mail addresses</translation>
    </message>
    <message>
        <source>导出数据</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>电话</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>网址</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>邮件地址</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>  类别</source>
        <translation>  Category</translation>
    </message>
    <message>
        <source>采集关键词</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>采集时间</source>
        <translation>Collected</translation>
    </message>
    <message>
        <source>共%1条</source>
        <translation>%1 in all</translation>
    </message>
    <message>
        <source>首页</source>
        <translation>First</translation>
    </message>
    <message>
        <source>前页</source>
        <translation>Prev</translation>
    </message>
    <message>
        <source>下页</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>尾页</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>联系QQ:</source>
        <translation>Contact: </translation>
    </message>
    <message>
        <source>使用帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>清空列表数据</source>
        <translation>Clear the list</translation>
    </message>
    <message>
        <source>清空邮件地址</source>
        <translation>Clear e-mail addresses</translation>
    </message>
    <message>
        <source>联系我们</source>
        <translation>Contact us</translation>
    </message>
    <message>
        <source>联系我们(%1)</source>
        <translation>Contact us (%1)</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>确认要清空所有的邮件地址吗？</source>
        <translation>Clear all e-mail addresses?</translation>
    </message>
    <message>
        <source>无法打开地图窗口：要先安装 Qt WebEngine（Debian 软件包 libqt6webenginecore6-bin），以 root 运行时要设置 QTWEBENGINE_DISABLE_SANDBOX=1。</source>
        <translation>The map window cannot open: install Qt WebEngine (Debian package libqt6webenginecore6-bin), and set QTWEBENGINE_DISABLE_SANDBOX=1 when running as root.</translation>
    </message>
    <message>
        <source>正在补采邮件地址：已完成%1/%2个网站，找到%3个邮件地址</source>
        <translation>Finding e-mail addresses: %1/%2 sites done, %3 addresses found</translation>
    </message>
    <message>
        <source>没有需要补采的数据：每条数据都已有邮件地址、没有网址或已查过网站。</source>
        <translation>Nothing to look up: every listing has an e-mail address, has no website, or its site was already looked up.</translation>
    </message>
    <message>
        <source>%1：已完成%2/%3个网站：找到邮件地址的%4个，网站上没有邮件地址的%5个，无法访问的%6个；共找到%7个邮件地址。</source>
        <translation>%1: %2/%3 sites done: %4 with addresses, %5 without an address on the site, %6 unreachable; %7 addresses found.</translation>
    </message>
    <message>
        <source>已停止补采</source>
        <translation>Lookup stopped</translation>
    </message>
    <message>
        <source>补采完成</source>
        <translation>Lookup finished</translation>
    </message>
    <message>
        <source>再按“补采邮件地址”只重试无法访问的网站。</source>
        <translation>Press &quot;Find e-mail addresses&quot; again to retry only the unreachable sites.</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>重试无法访问的网站</source>
        <translation>Retry unreachable sites</translation>
    </message>
    <message>
        <source>找到邮件地址</source>
        <translation>Addresses found</translation>
    </message>
    <message>
        <source>网站上没有邮件地址</source>
        <translation>No address on the site</translation>
    </message>
    <message>
        <source>域名不存在</source>
        <translation>name not found</translation>
    </message>
    <message>
        <source>拒绝连接</source>
        <translation>connection refused</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>timeout</translation>
    </message>
    <message>
        <source>证书无效</source>
        <translation>certificate not accepted</translation>
    </message>
    <message>
        <source>网页太大</source>
        <translation>page too large</translation>
    </message>
    <message>
        <source>不是网页</source>
        <translation>not a web page</translation>
    </message>
    <message>
        <source>网站返回错误%1</source>
        <translation>the site answered with error %1</translation>
    </message>
    <message>
        <source>指向内部网络地址</source>
        <translation>leads to a private network address</translation>
    </message>
    <message>
        <source>网址无效</source>
        <translation>not a valid web address</translation>
    </message>
    <message>
        <source>跳转太多</source>
        <translation>too many redirects</translation>
    </message>
    <message>
        <source>网络错误</source>
        <translation>network error</translation>
    </message>
    <message>
        <source>网站无法访问：%1</source>
        <translation>Site unreachable: %1</translation>
    </message>
    <message>
        <source>打开后，没有电话的数据不加入列表</source>
        <translation>When on, listings without a phone number are not added</translation>
    </message>
    <message>
        <source>打开后，没有网址的数据不加入列表</source>
        <translation>When on, listings without a website are not added</translation>
    </message>
    <message>
        <source>名称和地址都相同的数据只保留一条</source>
        <translation>Keep one listing of those with the same name and address</translation>
    </message>
    <message>
        <source>网址相同的数据只保留一条；没有网址的按名称和地址区分</source>
        <translation>Keep one listing per website; listings without one are told apart by name and address</translation>
    </message>
    <message>
        <source>打开谷歌地图窗口，在地图的搜索框中搜索后自动采集结果</source>
        <translation>Open the Google Maps window; search in the map&apos;s own search box and the results are collected</translation>
    </message>
    <message>
        <source>访问每条数据的网站查找邮件地址；都查过以后再按，只重试无法访问的网站</source>
        <translation>Look for e-mail addresses on each listing&apos;s website; once all are looked up, a press retries only the unreachable sites</translation>
    </message>
    <message>
        <source>把列表导出为Excel、CSV、文本或VCard文件</source>
        <translation>Export the list to Excel, CSV, text or vCard files</translation>
    </message>
    <message>
        <source>菜单：帮助、清空、界面语言、退出</source>
        <translation>Menu: help, clearing, language, exit</translation>
    </message>
    <message>
        <source>第一页</source>
        <translation>First page</translation>
    </message>
    <message>
        <source>上一页</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>最后一页</source>
        <translation>Last page</translation>
    </message>
    <message>
        <source>输入页码，跳到该页</source>
        <translation>Type a page number to go to that page</translation>
    </message>
    <message>
        <source>打开使用帮助</source>
        <translation>Open the help</translation>
    </message>
    <message>
        <source>删除列表中的所有数据</source>
        <translation>Remove every listing from the list</translation>
    </message>
    <message>
        <source>删除所有数据的邮件地址（会先询问）</source>
        <translation>Remove the e-mail address of every listing (asks first)</translation>
    </message>
    <message>
        <source>用默认浏览器打开制作者的网站</source>
        <translation>Open the maker&apos;s website in your browser</translation>
    </message>
    <message>
        <source>选择界面语言，下次启动时生效</source>
        <translation>Choose the interface language; takes effect at the next start</translation>
    </message>
    <message>
        <source>保存设置并退出程序</source>
        <translation>Save the settings and exit</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>Follow the system</translation>
    </message>
    <message>
        <source>界面语言将在下次启动程序时更改。</source>
        <translation>The interface language changes at the next start of the program.</translation>
    </message>
    <message>
        <source>共享列表设置</source>
        <translation>Shared list</translation>
    </message>
    <message>
        <source>与团队共用一个 PostgreSQL 服务器上的列表，或只保存在本机</source>
        <translation>Share one list with your team on a PostgreSQL server, or keep the listings on this computer only</translation>
    </message>
    <message>
        <source>共享列表“%1”：离线，%2条待上传</source>
        <translation>Shared list "%1": offline, %2 waiting to upload</translation>
    </message>
    <message>
        <source>共享列表“%1”：正在同步</source>
        <translation>Shared list "%1": catching up</translation>
    </message>
    <message>
        <source>共享列表“%1”：已连接</source>
        <translation>Shared list "%1": connected</translation>
    </message>
    <message>
        <source>共享列表由团队共用，不能在本机清空、删除或恢复。要从空列表开始，请在“共享列表设置”中换一个列表名称；要恢复本机清空的数据，请先切换回本机列表。</source>
        <translation>The shared list belongs to the team: it cannot be cleared, have rows deleted or be restored on this computer. To start from an empty list, choose another list name in the shared list settings; to restore a list cleared here, switch back to the local list first.</translation>
    </message>
    <message>
        <source>用户“%1”的密码：</source>
        <translation>Password of user "%1":</translation>
    </message>
    <message>
        <source>同一地点去重</source>
        <translation>Same place is a duplicate</translation>
    </message>
    <message>
        <source>最低评分</source>
        <translation>Minimum rating</translation>
    </message>
    <message>
        <source>最少评论数</source>
        <translation>Minimum reviews</translation>
    </message>
    <message>
        <source>不限</source>
        <translation>Any</translation>
    </message>
    <message>
        <source>谷歌地图上同一地点的数据只保留一条；没有地点编号的按名称和地址区分</source>
        <translation>Keep one listing per Google Maps place; listings without a place id are told apart by name and address</translation>
    </message>
    <message>
        <source>评分低于此值或没有评分的数据不加入列表；空着为不限</source>
        <translation>Listings rated below this, or without a rating, are not added; empty for any</translation>
    </message>
    <message>
        <source>评论数少于此值或没有评论数的数据不加入列表；空着为不限</source>
        <translation>Listings with fewer reviews than this, or without a review count, are not added; empty for any</translation>
    </message>
    <message>
        <source>评分</source>
        <translation>Rating</translation>
    </message>
    <message>
        <source>评论数</source>
        <translation>Reviews</translation>
    </message>
    <message>
        <source>地图链接</source>
        <translation>Map link</translation>
    </message>
    <message>
        <source>升序排列</source>
        <translation>Sort ascending</translation>
    </message>
    <message>
        <source>降序排列</source>
        <translation>Sort descending</translation>
    </message>
    <message>
        <source>按采集顺序排列</source>
        <translation>Collection order</translation>
    </message>
    <message>
        <source>搜索列表</source>
        <translation>Search the list</translation>
    </message>
    <message>
        <source>筛选出%1条</source>
        <translation>%1 shown</translation>
    </message>
    <message>
        <source>已复制%1条数据。</source>
        <translation>Copied %1 listings.</translation>
    </message>
    <message>
        <source>确认要删除选中的%1条数据吗？</source>
        <translation>Delete the %1 selected listings?</translation>
    </message>
    <message>
        <source>已删除%1条数据，按Ctrl+Z可撤销。</source>
        <translation>Deleted %1 listings. Ctrl+Z brings them back.</translation>
    </message>
    <message>
        <source>在显示的任一列中查找（不分大小写）；右键点击列标题可排序或显示更多列</source>
        <translation>Finds text in any shown column (ignoring letter case); right-click a column header to sort or show more columns</translation>
    </message>
    <message>
        <source>营业时间</source>
        <translation>Hours</translation>
    </message>
    <message>
        <source>营业状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>广告</source>
        <translation>Ad</translation>
    </message>
    <message>
        <source>简介</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Plus Code</source>
        <translation>Plus Code</translation>
    </message>
    <message>
        <source>不要已停业的地点</source>
        <translation>No closed places</translation>
    </message>
    <message>
        <source>不要广告</source>
        <translation>No ads</translation>
    </message>
    <message>
        <source>打开后，永久或暂时停业的地点不加入列表</source>
        <translation>When on, places closed permanently or temporarily are not added</translation>
    </message>
    <message>
        <source>打开后，标为广告（赞助）的结果不加入列表</source>
        <translation>When on, results marked as ads (sponsored) are not added</translation>
    </message>
    <message>
        <source>重新上传</source>
        <translation>Send again</translation>
    </message>
    <message>
        <source>丢弃…</source>
        <translation>Drop…</translation>
    </message>
    <message>
        <source>当前列表有%1条数据。要把它们上传到共享列表“%2”吗？
选“不上传”，它们就留在本机、不在共享列表中显示；切换回本机列表后，可用菜单“恢复上次清空的数据”找回。</source>
        <translation>The current list has %1 listings. Upload them to the shared list "%2"?
With "Don&apos;t upload" they stay on this computer and are not shown in the shared list; once back on the local list, the menu&apos;s "Restore the last cleared list" brings them back.</translation>
    </message>
    <message>
        <source>上传</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>不上传</source>
        <translation>Don&apos;t upload</translation>
    </message>
    <message>
        <source>%1（%2条）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>另有%1种原因</source>
        <translation>and %1 other reasons</translation>
    </message>
    <message>
        <source>%1。%2</source>
        <translation>%1. %2</translation>
    </message>
    <message>
        <source>%1条数据无法共享</source>
        <translation>%1 listings could not be shared</translation>
    </message>
    <message>
        <source>服务器拒绝了这些数据，再次上传也不会改变：
%1
点击可在服务器上的问题解决后重新上传，或丢弃它们。</source>
        <translation>The server refused these listings; sending them again as they are will not change that:
%1
Click to send them again once the cause is mended on the server, or to drop them.</translation>
    </message>
    <message>
        <source>确认要丢弃这%1条无法共享的数据吗？它们不会上传，也会从本机的列表中删除。</source>
        <translation>Drop the %1 listings that could not be shared? They will not be uploaded, and they are deleted from this computer&apos;s list too.</translation>
    </message>
</context>
<context>
    <name>TGoogleSubFrm</name>
    <message>
        <source>谷歌地图</source>
        <translation>Google Maps</translation>
    </message>
    <message>
        <source>谷歌地图-本次已采集完成！</source>
        <translation>Google Maps - collection of this search is complete!</translation>
    </message>
    <message>
        <source>谷歌地图，正在加载，请稍候...</source>
        <translation>Google Maps, loading, please wait...</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>Geolocation</source>
        <translation>Geolocation</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Generic Sensors</source>
        <translation>Generic Sensors</translation>
    </message>
    <message>
        <source>Clipboard Read</source>
        <translation>Clipboard Read</translation>
    </message>
    <message>
        <source>Unknown resources</source>
        <translation>Unknown resources</translation>
    </message>
    <message>
        <source>自动采集（要停止采集把钩去掉）</source>
        <translation>Auto-collect (untick to stop)</translation>
    </message>
    <message>
        <source>手工采集当前结果</source>
        <translation>Collect now</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Start page</translation>
    </message>
    <message>
        <source>窗口置于最前面</source>
        <translation>On top</translation>
    </message>
    <message>
        <source>1.使用方法：a.待地图打开后，在搜索框中输入“关键词”，按回车即可采集。b.拖动地图到要采集的城市，放大地图到要采集的城市，或点地图上的“在此区域搜索”切换到采集的地区。c.要停止采集，请把“自动采集”前面的钩去掉，要再次自动采集把钩打上即可。</source>
        <translation>1. How to use: a. When the map is open, type a search into its search box and press Enter. b. Drag and zoom the map to the area, or press &quot;Search this area&quot; on the map. c. Untick &quot;Auto-collect&quot; to stop; tick it to go on.</translation>
    </message>
    <message>
        <source>2.要确保你当前电脑能访问“谷歌地图”（%1）才能进行采集。</source>
        <translation>2. This computer must be able to reach Google Maps (%1) to collect.</translation>
    </message>
    <message>
        <source>3.地图打不开时：要先安装 libqt6webenginecore6-bin，以 root 运行时要设置 QTWEBENGINE_DISABLE_SANDBOX=1。</source>
        <translation>3. If the map does not open: install libqt6webenginecore6-bin; as root, set QTWEBENGINE_DISABLE_SANDBOX=1.</translation>
    </message>
    <message>
        <source>更多帮助</source>
        <translation>More help</translation>
    </message>
    <message>
        <source>勾选时每4秒采集一次当前的搜索结果</source>
        <translation>While ticked, the current search results are collected every 4 seconds</translation>
    </message>
    <message>
        <source>立即采集一次当前的搜索结果</source>
        <translation>Collect the current search results now</translation>
    </message>
    <message>
        <source>回到谷歌地图首页（当前的搜索结果不保留）</source>
        <translation>Go back to the Google Maps start page (the current results are left)</translation>
    </message>
    <message>
        <source>让地图窗口总在其他窗口前面</source>
        <translation>Keep the map window in front of other windows</translation>
    </message>
    <message>
        <source>打开使用帮助</source>
        <translation>Open the help</translation>
    </message>
    <message>
        <source>Edge initialisation error</source>
        <translation>Browser engine error</translation>
    </message>
    <message>
        <source>Could not find Edge installation. Do you have a version installed that&apos;s compatible with this WebView2 SDK version?</source>
        <translation>Could not find the browser engine: install Qt WebEngine (Debian package libqt6webenginecore6-bin).</translation>
    </message>
    <message>
        <source>Failed to initialise Edge loader</source>
        <translation>The browser engine could not start.</translation>
    </message>
    <message>
        <source>Failed to initialise Edge: %1</source>
        <translation>The browser engine could not start: %1</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Allow new window</source>
        <translation>Allow new window</translation>
    </message>
    <message>
        <source>Permission Request</source>
        <translation>Permission Request</translation>
    </message>
    <message>
        <source>Do you want to grant permission for %1 to the website at %2?

</source>
        <translation>Do you want to grant permission for %1 to the website at %2?

</translation>
    </message>
    <message>
        <source>This request came from a user gesture.</source>
        <translation>This request came from a user gesture.</translation>
    </message>
    <message>
        <source>This request did not come from a user gesture.</source>
        <translation>This request did not come from a user gesture.</translation>
    </message>
    <message>
        <source>Browser process exited</source>
        <translation>Browser process exited</translation>
    </message>
    <message>
        <source>Browser process exited unexpectedly. Recreate webview?</source>
        <translation>The browser process ended unexpectedly. Start the browser again?</translation>
    </message>
    <message>
        <source>后退</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>回到上一个网页</source>
        <translation>Go back to the previous page</translation>
    </message>
    <message>
        <source>前进</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>去下一个网页</source>
        <translation>Go forward to the next page</translation>
    </message>
    <message>
        <source>重新加载</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>重新加载当前网页</source>
        <translation>Load the current page again</translation>
    </message>
    <message>
        <source>打开保存的网页...</source>
        <translation>Open saved page...</translation>
    </message>
    <message>
        <source>在窗口中打开保存在电脑上的网页（.html），按正常方式采集其中的结果列表</source>
        <translation>Open a page saved on this computer (.html) in the window; its result list is collected as usual</translation>
    </message>
    <message>
        <source>批量搜索...</source>
        <translation>Search list...</translation>
    </message>
    <message>
        <source>一个接一个地搜索多个关键词和地区，每个搜索采集到列表末尾</source>
        <translation>Search many keywords and places one after another, each collected to the end of its list</translation>
    </message>
    <message>
        <source>暂停批量搜索</source>
        <translation>Pause search list</translation>
    </message>
    <message>
        <source>暂停或继续正在进行的批量搜索</source>
        <translation>Pause or resume the search list under way</translation>
    </message>
    <message>
        <source>停止批量搜索</source>
        <translation>Stop search list</translation>
    </message>
    <message>
        <source>结束批量搜索</source>
        <translation>End the search list</translation>
    </message>
    <message>
        <source>继续批量搜索</source>
        <translation>Resume search list</translation>
    </message>
    <message>
        <source>打开保存的网页</source>
        <translation>Open a saved page</translation>
    </message>
    <message>
        <source>网页 (*.html *.htm);;所有文件 (*)</source>
        <translation>Web pages (*.html *.htm);;All files (*)</translation>
    </message>
</context>
<context>
    <name>THelpWindow</name>
    <message>
        <source>使用帮助</source>
        <translation>Help</translation>
    </message>
</context>
<context>
    <name>TListingStore</name>
    <message>
        <source>数据文件夹“%1”不能写入：已读出上次保存的%2条数据，但本次采集的数据不会保存。</source>
        <translation>The data folder “%1” cannot be written: the %2 listings saved last time were read, but what is collected now will not be saved.</translation>
    </message>
    <message>
        <source>数据文件夹“%1”不能写入，本次采集的数据不会保存。</source>
        <translation>The data folder “%1” cannot be written; what is collected now will not be saved.</translation>
    </message>
    <message>
        <source>采集的数据无法保存到“%1”：%2。数据仍在列表中，能写入后会自动补存。</source>
        <translation>The collected listings cannot be saved to “%1”: %2. They are still in the list and will be saved once writing works again.</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>数据文件被另一个程序锁定</source>
        <translation>another program holds a lock on the data file</translation>
    </message>
    <message>
        <source>数据文件只读</source>
        <translation>the data file is read-only</translation>
    </message>
    <message>
        <source>读写数据文件出错</source>
        <translation>reading or writing the data file failed</translation>
    </message>
    <message>
        <source>数据文件已损坏</source>
        <translation>the data file is damaged</translation>
    </message>
    <message>
        <source>数据文件无法打开</source>
        <translation>the data file cannot be opened</translation>
    </message>
    <message>
        <source>不是数据库文件</source>
        <translation>it is not a database file</translation>
    </message>
    <message>
        <source>SQLite 没有说明原因</source>
        <translation>SQLite gave no reason</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>这是一个文件夹</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>这不是一个普通文件</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>这不是 SQLite 数据库文件</source>
        <translation>it is not an SQLite database file</translation>
    </message>
    <message>
        <source>这是另一个程序的 SQLite 数据库（application_id %1）</source>
        <translation>it is another program&apos;s SQLite database (application_id %1)</translation>
    </message>
    <message>
        <source>这是另一个程序的 SQLite 数据库，其中没有本程序的数据表</source>
        <translation>it is another program&apos;s SQLite database, without this program&apos;s tables</translation>
    </message>
    <message>
        <source>数据文件旁的日志文件“%1”不是它的：%2；但它无法改名保留：%3。</source>
        <translation>The log file “%1” beside the data file is not its own: %2; but it cannot be renamed to keep it: %3.</translation>
    </message>
    <message>
        <source>数据文件旁的日志文件“%1”不是它的：%2。它没有用上，已改名为“%3”保留；数据文件按保存时的内容打开。</source>
        <translation>The log file “%1” beside the data file is not its own: %2. It was not used and is kept under the name “%3”; the data file was opened as it was saved.</translation>
    </message>
    <message>
        <source>“%1”不是本程序的数据文件：%2。它保持原样，不会被改动；本次采集的数据不会保存。把它移走或改名后重新启动，即可重新保存数据。</source>
        <translation>“%1” is not this program&apos;s data file: %2. It is left as it is and will not be changed; what is collected now will not be saved. Move or rename it and start again to have listings saved.</translation>
    </message>
    <message>
        <source>数据文件“%1”无法读出：%2。它保持原样，本次采集的数据不会保存。</source>
        <translation>The data file “%1” cannot be read: %2. It is left as it is; what is collected now will not be saved.</translation>
    </message>
    <message>
        <source>数据文件“%1”无法读出：%2。它保持原样，本次采集的数据不会保存；关闭锁定它的程序后重新启动，即可继续保存。</source>
        <translation>The data file “%1” cannot be read: %2. It is left as it is; what is collected now will not be saved. Close the program that locks it and start again to go on saving.</translation>
    </message>
    <message>
        <source>数据文件“%1”无法读出：%2；也无法改名保留：%3。它保持原样，本次采集的数据不会保存。</source>
        <translation>The data file “%1” cannot be read: %2; nor can it be renamed to keep it: %3. It is left as it is; what is collected now will not be saved.</translation>
    </message>
    <message>
        <source>数据文件“%1”已损坏，无法读出上次采集的数据：%2。原文件已改名为“%3”保留，本次从空列表开始。</source>
        <translation>The data file “%1” is damaged and the listings collected last time cannot be read: %2. The file was kept under the name “%3”; this run starts with an empty list.</translation>
    </message>
    <message>
        <source>无法打开数据文件“%1”：%2。本次采集的数据不会保存。</source>
        <translation>The data file “%1” cannot be opened: %2. What is collected now will not be saved.</translation>
    </message>
    <message>
        <source>数据文件“%1”暂时不能写入：%2。已读出上次保存的%3条数据；本次采集的数据先留在列表中，锁定解除后会自动保存。</source>
        <translation>The data file “%1” cannot be written for now: %2. The %3 listings saved last time were read; what is collected now stays in the list and is saved once the lock is gone.</translation>
    </message>
    <message>
        <source>数据文件“%1”不能写入：%2。已读出上次保存的%3条数据，但本次采集的数据不会保存。</source>
        <translation>The data file “%1” cannot be written: %2. The %3 listings saved last time were read, but what is collected now will not be saved.</translation>
    </message>
    <message>
        <source>列表没有清空，因为清空前的数据无法保存到“%1”：%2。清空后它们将无法恢复；能写入后请再试一次。</source>
        <translation>The list was not cleared: its listings could not be saved to “%1” first: %2. Cleared now, they could not be brought back; try again once writing works.</translation>
    </message>
    <message>
        <source>它的文件头无效</source>
        <translation>its header is not valid</translation>
    </message>
    <message>
        <source>它的页大小（%1）与数据文件的（%2）不同</source>
        <translation>its page size (%1) differs from the data file&apos;s (%2)</translation>
    </message>
    <message>
        <source>它比数据文件旧，数据文件在它之后被替换过（例如从备份复制回来）</source>
        <translation>it is older than the data file, which was replaced after the log was written (copied back from a backup, for instance)</translation>
    </message>
</context>
<context>
    <name>TPollStatus</name>
    <message>
        <source>正在采集</source>
        <translation>collecting</translation>
    </message>
    <message>
        <source>已暂停（自动采集未勾选）</source>
        <translation>paused (auto-collect is off)</translation>
    </message>
    <message>
        <source>页面布局无法识别，采集到的数据不完整</source>
        <translation>Page layout not recognised: the listings are incomplete</translation>
    </message>
    <message>
        <source>已到列表末尾</source>
        <translation>end of the list reached</translation>
    </message>
    <message>
        <source>已连续%1次没有新结果</source>
        <translation>no new results for %1 polls</translation>
    </message>
    <message>
        <source>网页打不开（浏览器的错误页）</source>
        <translation>the page did not load (the browser&apos;s error page)</translation>
    </message>
    <message>
        <source>谷歌提示“异常流量”，请在窗口中完成验证</source>
        <translation>Google reports unusual traffic: please complete its check in the window</translation>
    </message>
    <message>
        <source>本次读取%1条，新增%2，重复%3，过滤%4；共%5条 · %6</source>
        <translation>Last poll read %1, new %2, repeats %3, filtered out %4; %5 in all · %6</translation>
    </message>
</context>
<context>
    <name>TPub</name>
    <message>
        <source>”，移动数据失败！</source>
        <translation>&quot;, moving the data failed!</translation>
    </message>
    <message>
        <source>”，复制失败！</source>
        <translation>&quot;, copying failed!</translation>
    </message>
    <message>
        <source>不存在源路径“</source>
        <translation>The source path does not exist: &quot;</translation>
    </message>
    <message>
        <source>源路径与目标路径重叠“</source>
        <translation>The source and target paths overlap: &quot;</translation>
    </message>
    <message>
        <source>已存在该文件夹确信要覆盖吗？</source>
        <translation>The folder exists. Overwrite it?</translation>
    </message>
    <message>
        <source>不存在目标路径“</source>
        <translation>The target path does not exist: &quot;</translation>
    </message>
    <message>
        <source>”，要创建吗？</source>
        <translation>&quot;. Create it?</translation>
    </message>
    <message>
        <source> 小时 </source>
        <translation> h </translation>
    </message>
    <message>
        <source> 分钟 </source>
        <translation> min </translation>
    </message>
    <message>
        <source> 秒 </source>
        <translation> s </translation>
    </message>
</context>
<context>
    <name>TSearchListDlg</name>
    <message>
        <source>批量搜索</source>
        <translation>Search list</translation>
    </message>
    <message>
        <source>关键词，每行一个</source>
        <translation>Keywords, one a line</translation>
    </message>
    <message>
        <source>地区，每行一个（可不填）</source>
        <translation>Places, one a line (optional)</translation>
    </message>
    <message>
        <source>每个关键词配每个地区</source>
        <translation>Every keyword with every place</translation>
    </message>
    <message>
        <source>把地图上当前区域分成 N×N 块，每块搜索每个关键词</source>
        <translation>Split the area shown on the map into N × N tiles and search every keyword in each</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>新增</source>
        <translation>New</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>按上面的设置开始新的批量搜索（代替正在进行的）</source>
        <translation>Start a new search list with the settings above (replacing one under way)</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>关键词：</source>
        <translation>Keywords:</translation>
    </message>
    <message>
        <source>地区：</source>
        <translation>Places:</translation>
    </message>
    <message>
        <source>连续几次没有新结果就换下一个搜索：</source>
        <translation>Move on after this many polls without a new result:</translation>
    </message>
    <message>
        <source>到</source>
        <translation>to</translation>
    </message>
    <message>
        <source>两个搜索之间随机停顿：</source>
        <translation>Random pause between searches:</translation>
    </message>
    <message>
        <source>请先填写至少一个关键词。</source>
        <translation>Enter at least one keyword first.</translation>
    </message>
    <message>
        <source>没有进行中的批量搜索。</source>
        <translation>No search list under way.</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
</context>
<context>
    <name>TSearchRunner</name>
    <message>
        <source>批量搜索已完成（%1个）</source>
        <translation>Search list finished (%1 searches)</translation>
    </message>
    <message>
        <source>批量搜索 %1/%2「%3」</source>
        <translation>Search list %1/%2 “%3”</translation>
    </message>
    <message>
        <source>，稍候打开</source>
        <translation>, opening shortly</translation>
    </message>
    <message>
        <source>，正在打开</source>
        <translation>, opening</translation>
    </message>
    <message>
        <source>，已暂停</source>
        <translation>, paused</translation>
    </message>
    <message>
        <source>，等待完成谷歌的验证</source>
        <translation>, waiting for Google&apos;s check to be completed</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Larkspire 已在运行，但没有响应。请稍后再试，或先结束正在运行的 Larkspire。</source>
        <translation>Larkspire is already running but does not answer. Try again later, or end the running Larkspire first.</translation>
    </message>
</context>
<context>
    <name>TSharedList</name>
    <message>
        <source>列表名称太长：最多%1个字符，现在是%2个。</source>
        <translation>The list name is too long: at most %1 characters, this one has %2.</translation>
    </message>
</context>
<context>
    <name>TSharedListDialog</name>
    <message>
        <source>共享列表设置</source>
        <translation>Shared list</translation>
    </message>
    <message>
        <source>与团队共用一个列表（PostgreSQL 服务器）</source>
        <translation>Share one list with the team (PostgreSQL server)</translation>
    </message>
    <message>
        <source>留空则使用 ~/.pgpass</source>
        <translation>Leave empty to use ~/.pgpass</translation>
    </message>
    <message>
        <source>服务器</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>数据库</source>
        <translation>Database</translation>
    </message>
    <message>
        <source>用户</source>
        <translation>User</translation>
    </message>
    <message>
        <source>列表名称</source>
        <translation>List name</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>密码只在本次运行中使用，不会写入设置文件。</source>
        <translation>The password is used for this run only and never written to the settings file.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TSharedListWorker</name>
    <message>
        <source>数据先保存在本机，连接恢复后自动上传。</source>
        <translation> Listings are kept on this computer and uploaded once the connection is back.</translation>
    </message>
    <message>
        <source>无法连接到共享列表服务器 %1:%2，请检查主机和端口，以及服务器是否已启动。</source>
        <translation>Cannot connect to the shared list&apos;s server %1:%2: check the host and port, and that the server is running.</translation>
    </message>
    <message>
        <source>服务器要求用户“%1”的密码：请在共享列表设置中输入，或写入 ~/.pgpass。</source>
        <translation>The server wants a password for user "%1": enter it in the shared list settings or put it in ~/.pgpass.</translation>
    </message>
    <message>
        <source>服务器拒绝了用户“%1”的密码，请检查密码（或 ~/.pgpass）。</source>
        <translation>The server refused the password of user "%1": check the password (or ~/.pgpass).</translation>
    </message>
    <message>
        <source>服务器 %1:%2 上没有数据库“%3”，请检查数据库名称。</source>
        <translation>The server %1:%2 has no database "%3": check the database name.</translation>
    </message>
    <message>
        <source>共享列表出错：%1。</source>
        <translation>Shared list error: %1.</translation>
    </message>
</context>
</TS>
