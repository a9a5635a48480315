HTTP/1.0 200 OK
Content-Type: text/html
Content-Length: 190

<html><body><form method="post" action="/goform/formVideo"><table>
<tr><td><input type="text" name="f_WIS_LOCATION" size="8" value="camsim lobby"></td></tr>
</table></form></body></html>
